/*
 * Builds and runs the print dialog. The form is sized from its texts and filled top to bottom with
 * a printer caption, a borderless panel of one option button per printer, a copies spin edit, and
 * right-aligned Print and Cancel buttons, then shown modally. Afterwards the checked option and
 * the spin value are read back into a TPrintChoice. No choice comes back without an application,
 * without printers, or when the dialog ends other than by Print.
 */
#include "gui/core/translation.h"
#include "gui/dialogs/print_dialog.h"

#include <algorithm>

#include "gui/controls/custom_panel.h"
#include "gui/controls/form.h"
#include "gui/kernel/application.h"
#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/widgets/radio_button.h"
#include "gui/widgets/spin_edit.h"

std::optional<TPrintChoice> ShowPrintDialog(const std::string& Title, const std::vector<std::string>& Printers,
                                            int Default) {
  if (!Application || Printers.empty()) return std::nullopt;
  auto* form = new TForm(Application);
  struct Free {
    TForm* f;
    ~Free() { delete f; }
  } freeForm{form};
  form->SetBorderStyle(bsDialog);
  form->PopupMode = pmAuto;
  form->SetCaption(Title);
  form->Font().SetName("Tahoma");
  form->Font().SetHeight(Screen->ScaleFont(-11));
  form->KeyPreview = false;
  // Above the program's windows that stay on top (a help window, say), as a
  // message box asked for with MB_TOPMOST is.
  form->SetFormStyle(fsStayOnTop);

  // Sizes at 96 dots per inch, grown with the screen.
  const int margin = Scaled(12), rowHeight = Scaled(20), labelHeight = Scaled(16);
  TCanvas measure;
  measure.SetFont(form->Font());
  const std::string copiesText = Tr("Number of copies:");
  int widest = measure.TextWidth(copiesText);
  // Each printer name gets 24 more for its option button's mark; the widest, clamped to 220..420,
  // sets the width: a 300-wide name gives 324, a 500-wide one 420.
  for (const std::string& p : Printers) widest = std::max(widest, measure.TextWidth(p) + Scaled(24));
  const int contentWidth = std::clamp(widest, Scaled(220), Scaled(420));

  auto* printerLabel = new TLabel(form);
  printerLabel->SetParent(form);
  printerLabel->SetShowAccelChar(false);
  printerLabel->SetCaption(Tr("Printer:"));
  printerLabel->SetBounds(margin, margin, contentWidth, labelHeight);

  // The option buttons in a panel of their own: the arrows move among them.
  auto* group = new TCustomPanel(form);
  group->SetParent(form);
  group->SetBevelOuter(bvNone);
  group->SetCaption("");
  group->TabStop = false;
  // At 96 dpi the group starts at 12 + 16 + 2 = 30 and is 20 high per printer, so with three
  // printers it ends at 90.
  const int groupTop = margin + labelHeight + Scaled(2);
  group->SetBounds(margin, groupTop, contentWidth, rowHeight * static_cast<int>(Printers.size()));
  // A Default outside the list checks the first printer.
  const int chosen = Default >= 0 && Default < static_cast<int>(Printers.size()) ? Default : 0;
  std::vector<TRadioButton*> buttons;
  for (std::size_t i = 0; i < Printers.size(); ++i) {
    auto* b = new TRadioButton(group);
    b->SetParent(group);
    b->SetCaption(Printers[i]);
    b->SetBounds(Scaled(8), rowHeight * static_cast<int>(i), contentWidth - Scaled(8), rowHeight);
    b->SetTabOrder(static_cast<int>(i));
    // Only the checked option takes Tab, so Tab enters the group once and the arrows do the rest.
    b->TabStop = static_cast<int>(i) == chosen;
    buttons.push_back(b);
  }
  // Printers is not empty here, so there is always a button to check.
  buttons[static_cast<std::size_t>(chosen)]->SetChecked(true);

  // Ten below the group: with three printers the copies row starts at 100.
  const int copiesTop = groupTop + group->Height() + Scaled(10);
  auto* copiesLabel = new TLabel(form);
  copiesLabel->SetParent(form);
  copiesLabel->SetShowAccelChar(false);
  copiesLabel->SetCaption(copiesText);
  // The spin edit starts right after the label's text plus 8.
  const int copiesLabelWidth = measure.TextWidth(copiesText) + Scaled(8);
  copiesLabel->SetBounds(margin, copiesTop + Scaled(3), copiesLabelWidth, labelHeight);
  auto* copies = new TSpinEdit(form);
  copies->SetParent(form);
  copies->SetName("Copies");
  copies->SetCaption(Tr("Number of copies"));
  copies->SetRange(1, 99);
  copies->SetValue(1);
  copies->SetBounds(margin + copiesLabelWidth, copiesTop, Scaled(60), Scaled(21));

  const int bh = Scaled(23), gap = Scaled(6);
  // The buttons sit 16 below the spin edit, whose height is 21.
  const int by = copiesTop + Scaled(21) + Scaled(16);
  const int cw = contentWidth + 2 * margin;
  auto* print = new TButton(form);
  print->SetParent(form);
  print->SetCaption(Tr("&Print"));
  print->ModalResult = mrOk;
  print->Default = true;
  auto* cancel = new TButton(form);
  cancel->SetParent(form);
  cancel->SetCaption(Tr("Cancel"));
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  // The buttons grow where a language's words need more than their width.
  const int bw = std::max({Scaled(75), print->CaptionWidth(), cancel->CaptionWidth()});
  // Cancel ends at the right margin and Print sits one gap to its left: with cw 348, Cancel is at
  // 261 and Print at 180.
  print->SetBounds(cw - margin - 2 * bw - gap, by, bw, bh);
  cancel->SetBounds(cw - margin - bw, by, bw, bh);

  // Tab goes group, copies, Print, Cancel, whatever order the controls were created in.
  group->SetTabOrder(0);
  copies->SetTabOrder(1);
  print->SetTabOrder(2);
  cancel->SetTabOrder(3);
  form->SetClientWidth(cw);
  form->SetClientHeight(by + bh + margin);
  form->Position = poScreenCenter;
  form->SetActiveControl(buttons[static_cast<std::size_t>(chosen)]);
  // Any result but mrOk, Cancel's among them, gives no choice.
  if (form->ShowModal() != mrOk) return std::nullopt;
  TPrintChoice choice;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The last checked option wins; if none is checked, Printer keeps its default of 0.
    if (buttons[i]->Checked()) choice.Printer = static_cast<int>(i);
  }
  choice.Copies = copies->Value();
  return choice;
}
