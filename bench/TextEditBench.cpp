// One keystroke in a text edit of 10,000 characters that wraps its text, beside its floor in the same run:
// re-wrapping that text once with the bitmap font, as the edit's layout must (with the glyph-to-text map,
// and without it). A keystroke types a byte in the middle of the text, or takes it back with Backspace;
// either lays the whole text out again.

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Texture.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UITextEdit.h"

#include "support/StateOnlyWindow.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
StateOnlyWindow s_window;
} // namespace

PlatformWindow& g_window = s_window;

namespace {

constexpr int kWrapWidth = 300;

/// A text edit 300 wide (plus padding 4 each side) and 200 high, wrapping 10,000 characters of words of
/// 1 to 12 letters with a few very long ones, in the default font given 8-pixel cells with advances of 5.
struct EditFixture
{
    EditFixture()
    {
        BitmapFont& font = *g_fonts.getDefaultFont();
        font.setupGlyphs(Size(8, 8), Size(128, 112), 8, 32, 0, Size(1, 0), 3, 5, nullptr);
        font.setTexture(std::make_shared<Texture>());
        std::mt19937 random(7);
        while (text.size() < 10000) {
            const int length = random() % 50 == 0 ? 200 : 1 + int(random() % 12);
            for (int i = 0; i < length; ++i)
                text.push_back(char('a' + random() % 26));
            text.push_back(' ');
        }
        text.resize(10000);

        g_ui.init();
        g_ui.resize(Size(800, 600));
        edit = std::make_shared<UITextEdit>();
        g_ui.getRootWidget()->addChild(edit);
        edit->setMultiline(true);
        edit->setTextWrap(true);
        edit->setPadding(4);
        edit->setRect(Rect(10, 10, kWrapWidth + 8, 200));
        edit->setText(text);
        edit->setCursorPos(5000);
    }

    std::string text;
    std::shared_ptr<UITextEdit> edit;
};

EditFixture& fixture()
{
    static EditFixture instance;
    return instance;
}

void typeAndTakeBack(UITextEdit& edit)
{
    edit.onKeyText("x");
    edit.onKeyPress(Fw::KeyBackspace, Fw::KeyboardNoModifier, 0);
}

void BM_TextEditKeystroke(benchmark::State& state)
{
    EditFixture& f = fixture();
    for (auto _ : state)
        typeAndTakeBack(*f.edit);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TextEditKeystroke)->Unit(benchmark::kMicrosecond);

void BM_PairedTextEditKeystroke(benchmark::State& state)
{
    EditFixture& f = fixture();
    const BitmapFont& font = *g_fonts.getDefaultFont();
    std::vector<int> indexes;
    double keystrokes = 0, wrapWithMap = 0, wrap = 0;
    for (auto _ : state) {
        keystrokes += timed([&] { typeAndTakeBack(*f.edit); });
        wrapWithMap += timed([&] {
            std::string wrapped = font.wrapText(f.text, kWrapWidth, &indexes);
            benchmark::DoNotOptimize(wrapped.data());
        });
        wrap += timed([&] {
            std::string wrapped = font.wrapText(f.text, kWrapWidth);
            benchmark::DoNotOptimize(wrapped.data());
        });
    }
    const double n = double(state.iterations());
    const double keystroke = keystrokes / 2 / n;
    state.counters["keystroke_us"] = keystroke / 1000.0;
    state.counters["wrap_with_map_us"] = wrapWithMap / 1000.0 / n;
    state.counters["wrap_us"] = wrap / 1000.0 / n;
    state.counters["ratio_to_wrap_with_map"] = keystroke / (wrapWithMap / n);
    state.counters["ratio_to_wrap"] = keystroke / (wrap / n);
}
BENCHMARK(BM_PairedTextEditKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
