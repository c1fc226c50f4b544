// Reading outside JSON: time per text for the shapes that once stalled or crashed the host.
// Linear reading shows as time per byte that stays flat as the key count grows.
#include <benchmark/benchmark.h>

#include <string>

#include "common/strict_json.hpp"

namespace {

std::string many_keys(std::size_t keys) {
  std::string out = "{";
  for (std::size_t i = 0; i < keys; ++i) out += "\"" + std::to_string(i) + "\":0,";
  return out + "\"language\":\"ja\"}";
}

void BM_ManyKeys(benchmark::State& state) {
  const std::string text = many_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::parse_strict_json(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ManyKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_DeepNestingRefused(benchmark::State& state) {
  const std::size_t depth = 100000;
  const std::string text = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"language\":\"ja\"}";
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::parse_strict_json(text));
}
BENCHMARK(BM_DeepNestingRefused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
