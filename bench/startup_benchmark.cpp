// The pieces of start-up that are the program's own, on the headless desktop:
// decoding the photograph, building the main window from its layout, and
// painting its first frame.

#include <benchmark/benchmark.h>

#include "app/main_form.h"
#include "gui/application.h"
#include "gui/graphics/picture.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/core/resources.h"

namespace {

void BM_DecodePhotograph(benchmark::State& state) {
  RegisterAppResources();
  auto bytes = FindResource("board.jpg");
  for (auto _ : state) {
    TPicture p;
    p.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(p.Graphic());
  }
}
BENCHMARK(BM_DecodePhotograph)->Unit(benchmark::kMillisecond);

void BM_CreateMainForm(benchmark::State& state) {
  RegisterAppResources();
  TApplication app(std::make_unique<platform::HeadlessPlatform>());
  for (auto _ : state) {
    auto* f = new TMainForm(&app);
    benchmark::DoNotOptimize(f);
    state.PauseTiming();
    delete f;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateMainForm)->Unit(benchmark::kMillisecond);

void BM_FirstFrame(benchmark::State& state) {
  RegisterAppResources();
  TApplication app(std::make_unique<platform::HeadlessPlatform>());
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = new TMainForm(&app);
    state.ResumeTiming();
    f->Show();
    f->PaintNow();
    state.PauseTiming();
    delete f;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
