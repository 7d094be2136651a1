#pragma once

// TData: an ordered list of fixed-size records. Add and Insert hand out a value-initialised
// (zero-filled) record to fill in; Delete moves the later records one place forward.
// References returned by Add, Insert and Get stay valid only until the next Add, Insert,
// Delete or Clear.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tallyra {

template <class T>
class TData {
public:
  // Appends a zero-filled record and returns it.
  T& Add() { return FItems.emplace_back(); }
  // Inserts a zero-filled record at Index (0..Count) and returns it.
  T& Insert(std::int64_t Index) {
    Check(Index, Count() + 1);
    return *FItems.emplace(FItems.begin() + Index);
  }
  // Removes the record at Index; later records move one place forward.
  void Delete(std::int64_t Index) {
    Check(Index, Count());
    FItems.erase(FItems.begin() + Index);
  }
  T& Get(std::int64_t Index) {
    Check(Index, Count());
    return FItems[static_cast<std::size_t>(Index)];
  }
  const T& Get(std::int64_t Index) const {
    Check(Index, Count());
    return FItems[static_cast<std::size_t>(Index)];
  }
  void Clear() { FItems.clear(); }
  [[nodiscard]] std::int64_t Count() const { return static_cast<std::int64_t>(FItems.size()); }
  [[nodiscard]] bool IsEmpty() const { return FItems.empty(); }

  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  static void Check(std::int64_t Index, std::int64_t Limit) {
    if (Index < 0 || Index >= Limit)
      throw std::out_of_range("TData index out of range");
  }

  std::vector<T> FItems;
};

} // namespace tallyra
