#include "core/layout.h"

#include <array>
#include <cstdint>
#include <utility>

namespace lumetra::core {
namespace {

constexpr unsigned Upper = AnchorTop | AnchorRight, Lower = AnchorRight | AnchorBottom;
constexpr unsigned Boxes = AnchorLeft | AnchorBottom;
constexpr int Navy = 0x000080, Red = 0xFF0000;
constexpr std::u16string_view DropTextHint = u"Перетаскивание файла, Левая кн.";
constexpr std::u16string_view DropCodeHint = u"Перетаскивание файла, Левая кн.+Ctrl";
constexpr std::u16string_view StrongHint =
    u"Шифровка с проверкой целостности, каждый раз новая; дешифровка узнаёт её сама";

// The command labels stand in the command panel, whose left edge is at 528.
constexpr TRect InPanel(int left, int top, int width, int height) { return {528 + left, top, width, height}; }

constexpr TDesignedControl Row(TControl control, std::string_view name, std::u16string_view caption, TRect designed,
                               unsigned anchors, int color = NoColor, std::u16string_view hint = {}) {
  return {control, name, caption, designed, anchors, color, hint};
}

constexpr std::array<TDesignedControl, 27> Controls{{
    Row(TControl::TextCaption, "Label3", u"ТЕКСТ", {256, 3, 46, 16}, AnchorTop),
    Row(TControl::TextHiddenCaption, "Label4", u"ТЕКСТ СКРЫТ", {236, 3, 95, 16}, AnchorTop),
    Row(TControl::TextField, "Memo1", u"", {8, 20, 520, 195}, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom),
    Row(TControl::CodeCaption, "Label2", u"КОД", {264, 217, 27, 16}, AnchorBottom),
    Row(TControl::CodeHiddenCaption, "Label1", u"КОД СКРЫТ", {239, 217, 76, 16}, AnchorBottom),
    Row(TControl::CodeField, "memo2", u"", {8, 235, 520, 150}, AnchorLeft | AnchorRight | AnchorBottom),
    Row(TControl::LinesBox, "CheckBox1", u"Строки", {32, 390, 81, 17}, Boxes),
    Row(TControl::GroupsBox, "CheckBox2", u"Группы", {120, 390, 81, 17}, Boxes),
    Row(TControl::CheckBox, "CheckBox3", u"Контроль", {208, 390, 95, 17}, Boxes),
    Row(TControl::StrongBox, "CheckBox4", u"Стойкий", {310, 390, 90, 17}, Boxes, NoColor, StrongHint),
    // Lumetra.exe's bar beside the boxes; the Qt window shows its bar over the command panel.
    Row(TControl::Progress, "", u"", {406, 391, 118, 15}, AnchorLeft | AnchorRight | AnchorBottom),
    Row(TControl::CommandPanel, "Panel2", u"", {528, 0, 116, 400}, AnchorTop | AnchorRight | AnchorBottom),
    Row(TControl::TextOpen, "Label5", u"открыть", InPanel(18, 22, 64, 20), Upper, NoColor, DropTextHint),
    Row(TControl::TextSave, "Label6", u"сохранить", InPanel(18, 48, 78, 20), Upper),
    Row(TControl::Encrypt, "Label7", u"шифровать", InPanel(9, 74, 91, 20), Upper, Navy),
    Row(TControl::Decrypt, "Label8", u"дешифровать", InPanel(2, 103, 111, 20), Upper, Navy),
    Row(TControl::TextSelect, "Label23", u"выделить", InPanel(18, 134, 77, 20), Upper),
    Row(TControl::TextHide, "Label10", u"скрыть", InPanel(18, 160, 54, 20), Upper),
    Row(TControl::TextShow, "Label9", u"показать", InPanel(18, 160, 70, 20), Upper),
    Row(TControl::TextClear, "Label11", u"очистить", InPanel(18, 190, 71, 20), Upper),
    Row(TControl::CodeOpen, "Label13", u"открыть", InPanel(19, 241, 64, 20), Lower, NoColor, DropCodeHint),
    Row(TControl::CodeSave, "Label14", u"сохранить", InPanel(18, 266, 78, 20), Lower),
    Row(TControl::CodeHide, "Label16", u"скрыть", InPanel(18, 292, 54, 20), Lower),
    Row(TControl::CodeShow, "Label15", u"пока&зать", InPanel(18, 292, 70, 20), Lower),
    Row(TControl::CodeSelect, "Label25", u"выделить", InPanel(18, 319, 77, 20), Lower),
    Row(TControl::CodeClear, "Label17", u"очистить", InPanel(18, 346, 71, 20), Lower),
    Row(TControl::Close, "Label18", u"закрыть", InPanel(18, 373, 63, 20), Lower, Red),
}};

// One direction: start and length within a parent that changed from
// `designedParent` to `parent`.
std::pair<int, int> Span(int start, int length, int designedParent, int parent, bool nearEdge, bool farEdge,
                         TCentre centre) {
  const int grown = parent - designedParent;
  if (nearEdge && farEdge) return {start, length + grown};
  if (nearEdge) return {start, length};
  if (farEdge) return {start + grown, length};
  if (centre == TCentre::WholePixel) {
    const int half = length / 2;
    return {MulDivRound(start + half, parent, designedParent) - half, length};
  }
  const double middle = (start + length / 2.0) * parent / designedParent;
  return {static_cast<int>(middle - length / 2.0 + 0.5), length};
}

}  // namespace

std::span<const TDesignedControl> MainWindowControls() { return Controls; }

const TDesignedControl& Designed(TControl control) { return Controls[static_cast<std::size_t>(control)]; }

TRect Anchored(const TRect& designed, unsigned anchors, TSize designedParent, TSize parent, TCentre centre) {
  const auto [left, width] = Span(designed.Left, designed.Width, designedParent.Width, parent.Width,
                                  anchors & AnchorLeft, anchors & AnchorRight, centre);
  const auto [top, height] = Span(designed.Top, designed.Height, designedParent.Height, parent.Height,
                                  anchors & AnchorTop, anchors & AnchorBottom, centre);
  return {left, top, width, height};
}

int MulDivRound(int a, int b, int c) {
  if (c < 0) a = -a, c = -c;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

}  // namespace lumetra::core
