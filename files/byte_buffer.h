#pragma once
// A growable buffer of plain data that, unlike std::string and std::vector, does not zero-fill
// the room it reserves: a converter reserves its worst-case output size, writes into it and
// commits what it wrote, so every chunk costs one pass over the output and no more.

#include <cstddef>
#include <cstring>
#include <memory>

namespace hanverto::files {

template <typename T>
class Buffer {
 public:
  const T* data() const { return data_.get(); }
  T* data() { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Makes room for at least `more` further elements after size() and returns where they start.
  T* reserveMore(size_t more) {
    if (capacity_ - size_ < more) grow(size_ + more);
    return data_.get() + size_;
  }
  // Counts `n` elements written after size() (into room from reserveMore) as part of the buffer.
  void commit(size_t n) { size_ += n; }

  void append(const T* src, size_t n) {
    if (n == 0) return;  // src may be null
    std::memcpy(reserveMore(n), src, n * sizeof(T));
    commit(n);
  }
  // Drops the first n elements, moving the rest to the front.
  void consumeFront(size_t n) {
    if (n < size_) std::memmove(data_.get(), data_.get() + n, (size_ - n) * sizeof(T));
    size_ = n < size_ ? size_ - n : 0;
  }
  void clear() { size_ = 0; }

 private:
  void grow(size_t needed) {
    size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity < needed) capacity *= 2;
    std::unique_ptr<T[]> bigger(new T[capacity]);
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

using ByteBuffer = Buffer<char>;
using UnitBuffer = Buffer<char16_t>;

}  // namespace hanverto::files
