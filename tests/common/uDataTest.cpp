/*
 * Exercises the TData list through its own calls. Add and Insert grow it and hand back a reference
 * to write through, Delete and Clear shrink it, and indexes just past either end must throw.
 */
#include "common/uData.h"

#include <QString>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

struct TRecord {
  int Number;
  QString Text;
};

TEST(TData, AddAndInsertHandOutZeroFilledRecords) {
  TData<TRecord> list;
  list.Add() = {1, QStringLiteral("a")};
  list.Add() = {3, QStringLiteral("c")};
  // The record numbered 3 moves from index 1 to 2, so a slot that was not zeroed would still show
  // its number and text.
  const TRecord& inserted = list.Insert(1);
  EXPECT_EQ(inserted.Number, 0);
  EXPECT_TRUE(inserted.Text.isEmpty());
  list.Get(1).Number = 2;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).Number, 1);
  EXPECT_EQ(list.Get(1).Number, 2);
  EXPECT_EQ(list.Get(2).Number, 3);
  list.Insert(3).Number = 4; // at the end
  EXPECT_EQ(list.Get(3).Number, 4);
}

TEST(TData, DeleteMovesLaterRecordsForward) {
  TData<int> list;
  for (int i = 0; i < 5; ++i)
    list.Add() = i;
  list.Delete(1);
  // The list is now 0, 2, 3, 4, so this removes the 4.
  list.Delete(3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), 0);
  EXPECT_EQ(list.Get(1), 2);
  EXPECT_EQ(list.Get(2), 3);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(TData, IndexesOutsideTheListAreRefused) {
  TData<int> list;
  list.Add();
  EXPECT_THROW(list.Get(1), std::out_of_range);
  EXPECT_THROW(list.Get(-1), std::out_of_range);
  EXPECT_THROW(list.Delete(1), std::out_of_range);
  EXPECT_THROW(list.Insert(2), std::out_of_range);
}

} // namespace
} // namespace tallyra
