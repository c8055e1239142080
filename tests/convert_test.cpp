// bin2dec's conversion of every 32-bit numeral against the definition.

#include "convert.hpp"
#include "model.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The processors that this process may run on, which a container or taskset
// may make fewer than the machine has.
std::int64_t processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
  return std::max(1U, std::thread::hardware_concurrency());
}

TEST(Convert, EveryNumeral) {
  constexpr std::int64_t lo = INT32_MIN, count = std::int64_t{1} << 32;
  const std::int64_t threads = processors();
  std::atomic<std::int64_t> wrong{0};
  std::atomic<std::int64_t> first{INT64_MAX};
  std::vector<std::thread> pool;
  for (std::int64_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      const std::int64_t end = lo + count * (t + 1) / threads;
      for (std::int64_t n = lo + count * t / threads; n < end; ++n)
        if (bin2dec::convert(static_cast<int>(n)) != model::value(n)) {
          ++wrong;
          std::int64_t seen = first.load();
          while (n < seen && !first.compare_exchange_weak(seen, n))
            ;
        }
    });
  for (auto &th : pool)
    th.join();
  EXPECT_EQ(wrong.load(), 0) << "first wrong numeral: " << first.load();
}

} // namespace
