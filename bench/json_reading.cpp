// Reading outside JSON: time per text for the shapes that once stalled or crashed the host.
// Linear reading shows as time per byte that stays flat as the key count grows, for keys chosen to
// collide in a fixed-seed hash as much as for ordinary ones.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "common/strict_json.hpp"
#include "support/hostile_json.hpp"

namespace {

constexpr std::string_view kMembers = R"("language":"ja")";

void read_repeatedly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto read = ostrel::parse_strict_json(text);
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ManyKeys(benchmark::State& state) {
  read_repeatedly(state, ostrel::test::many_keys_then(kMembers, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ManyKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// Every key has the same std::hash<std::string>; 30,000 of them stay under the 1 MiB limit.
void BM_CollidingKeys(benchmark::State& state) {
  read_repeatedly(state, ostrel::test::colliding_keys_then(kMembers, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_CollidingKeys)->RangeMultiplier(3)->Range(1000, 30000)->Unit(benchmark::kMillisecond);

void BM_DeepNestingRefused(benchmark::State& state) {
  const std::string text = ostrel::test::deep_member_then(kMembers);
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::parse_strict_json(text));
}
BENCHMARK(BM_DeepNestingRefused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
