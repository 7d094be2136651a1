/*
 * Pins down when a TRWFile calls its virtual RW, by overriding it to record each Save flag, so a
 * load shows up as false and no file is touched.
 */
#include "storage/uRWFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallyra {
namespace {

class TRecordingFile final : public TRWFile {
public:
  using TRWFile::TRWFile;
  void RW(bool Save) override { Calls.push_back(Save); }
  std::vector<bool> Calls;
};

TEST(RWFile, ConstructingWithANameDoesNotLoad) {
  TRecordingFile file("/tmp/x.ini");
  EXPECT_EQ(file.FileName(), "/tmp/x.ini");
  EXPECT_TRUE(file.Calls.empty());
}

TEST(RWFile, ReloadLoadsThroughRW) {
  TRecordingFile file;
  file.Reload();
  EXPECT_EQ(file.Calls, std::vector<bool>{false});
}

TEST(RWFile, ANewFileNameReloadsAndTheSameNameDoesNothing) {
  TRecordingFile file("a.ini");
  // Equal to the constructor's name, so no load runs; only b.ini below adds the single false.
  file.SetFileName("a.ini");
  EXPECT_TRUE(file.Calls.empty());
  file.SetFileName("b.ini");
  EXPECT_EQ(file.FileName(), "b.ini");
  EXPECT_EQ(file.Calls, std::vector<bool>{false});
}

} // namespace
} // namespace tallyra
