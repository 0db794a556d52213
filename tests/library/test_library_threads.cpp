// Several threads converting at once, each with conversions and streams of its own, over the
// shared tables (some built on first use by whichever thread comes first): every result is the
// one a single thread gets.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "library_cases.h"

namespace library_test {
namespace {

std::string wholeOf(const Case& c) {
  std::string out(c.bound(c.input.size()), '\0');
  hanverto_result r{};
  if (c.whole(c.input.data(), c.input.size(), out.data(), out.size(), &r) != HANVERTO_OK)
    return "(failed)";
  out.resize(r.written);
  return out;
}

std::string streamedOf(const Case& c) {
  hanverto_stream* s = nullptr;
  if (c.stream(&s) != HANVERTO_OK) return "(failed)";
  std::string text;
  for (size_t at = 0; at < c.input.size(); at += 7) {
    const size_t n = std::min<size_t>(7, c.input.size() - at);
    std::string room(hanverto_stream_bound(s, n), '\0');
    hanverto_in_buffer in{c.input.data() + at, n, 0};
    hanverto_out_buffer o{room.data(), room.size(), 0};
    if (hanverto_stream_feed(s, &in, &o, nullptr) != HANVERTO_OK) text += "(failed)";
    text.append(room.data(), o.pos);
  }
  std::string room(hanverto_stream_bound(s, 0), '\0');
  hanverto_out_buffer o{room.data(), room.size(), 0};
  if (hanverto_stream_finish(s, &o, nullptr) != HANVERTO_OK) text += "(failed)";
  text.append(room.data(), o.pos);
  hanverto_stream_free(s);
  return text;
}

TEST(LibraryThreads, ThreadsConvertingAtOnceGetWhatOneThreadGets) {
  std::vector<Case> all;
  for (const Case& c : cases()) {
    if (!(c.flags & HANVERTO_STRICT)) all.push_back(c);
  }
  // Expected results from this thread only after the threads ran, so that the threads are the
  // first to use the tables built on first use (the wording indexes among them).
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> got(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < all.size(); ++i) {
          const Case& c = all[(i + t * 5) % all.size()];
          got[t].push_back(c.name + "|" + wholeOf(c) + "|" + streamedOf(c));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t k = 0; k < got[t].size(); ++k) {
      const Case& c = all[(k % all.size() + t * 5) % all.size()];
      const std::string whole = wholeOf(c);
      EXPECT_EQ(got[t][k], c.name + "|" + whole + "|" + whole) << "thread " << t;
    }
  }
}

}  // namespace
}  // namespace library_test
