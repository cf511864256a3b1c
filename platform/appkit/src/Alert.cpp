/*
 * Shows alerts as Qt message boxes, either blocking (runModal) or as a window that reports its
 * answer later (show). fill builds the box and its button list, and answerOf turns the clicked
 * button into firstButtonReturn plus that button's index. DesktopFeedback tracks the boxes show
 * leaves open and deletes any still open when it is destroyed. FakeFeedback records each alert and
 * answers from a preset list instead of showing anything.
 */
#include "appkit/Alert.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "appkit/Window.h"
#include "appkit/qt/NativeWidget.h"

namespace appkit {
namespace {

QMessageBox::Icon iconFor(AlertStyle style) {
  switch (style) {
    case AlertStyle::informational:
      return QMessageBox::Information;
    case AlertStyle::warning:
      return QMessageBox::Warning;
    case AlertStyle::critical:
      return QMessageBox::Critical;
  }
  // Reached only for a value outside the enum's three cases.
  return QMessageBox::Warning;
}

// Fills the box; the buttons in the alert's order.
std::vector<QPushButton*> fill(QMessageBox& box, const Alert& alert) {
  box.setIcon(iconFor(alert.style));
  box.setText(QString::fromStdString(alert.messageText));
  box.setInformativeText(QString::fromStdString(alert.informativeText));
  std::vector<std::string> titles = alert.buttons;
  // An alert without buttons still gets one, so front() and back() below always have a button.
  if (titles.empty()) titles.push_back("OK");
  std::vector<QPushButton*> buttons;
  for (const auto& title : titles)
    buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
  box.setDefaultButton(buttons.front());
  // Escape picks the last button, so a one-button alert has the same button as default and escape.
  box.setEscapeButton(buttons.back());
  return buttons;
}

int answerOf(const QMessageBox& box, const std::vector<QPushButton*>& buttons) {
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return Alert::firstButtonReturn + static_cast<int>(i);
  // When no listed button was clicked, the answer is the last button's, as for escape: with three
  // buttons, firstButtonReturn + 2.
  return Alert::firstButtonReturn + static_cast<int>(buttons.size()) - 1;
}

}  // namespace

struct DesktopFeedback::OpenAlerts {
  // QPointer turns null once a box deletes itself on close, so closed boxes are never deleted
  // twice.
  std::vector<QPointer<QMessageBox>> boxes;
};

DesktopFeedback::DesktopFeedback() : open_(std::make_unique<OpenAlerts>()) {}

DesktopFeedback::~DesktopFeedback() {
  for (const auto& box : open_->boxes) delete box.data();
}

void DesktopFeedback::beep() {
  QApplication::beep();
}

int DesktopFeedback::runModal(const Alert& alert, Window* parent) {
  QWidget* parentWidget = parent ? qt::nativeWidget(*parent) : nullptr;
  QMessageBox box(parentWidget);
  const auto buttons = fill(box, alert);
  box.setWindowModality(parentWidget ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();
  return answerOf(box, buttons);
}

void DesktopFeedback::show(const Alert& alert, std::function<void(int)> answered) {
  auto& boxes = open_->boxes;
  // Drops the entries of boxes already closed, so the list holds only open ones.
  boxes.erase(std::remove(boxes.begin(), boxes.end(), nullptr), boxes.end());
  auto* box = new QMessageBox();
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Modal, it would keep the keyboard from the panel, which the hot key may show meanwhile.
  box->setWindowModality(Qt::NonModal);
  const auto buttons = fill(*box, alert);
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, buttons, answered = std::move(answered)](int) {
                     if (answered) answered(answerOf(*box, buttons));
                   });
  boxes.emplace_back(box);
  box->show();
  // Qt marks a window shown before any user input as not to be focused; the alert is for now.
  box->raise();
  box->activateWindow();
}

int FakeFeedback::runModal(const Alert& alert, Window*) {
  alerts.push_back(alert);
  // The nth alert gets responses[n-1]: with two responses, the third alert and any later ones get
  // firstButtonReturn.
  if (alerts.size() <= responses.size()) return responses[alerts.size() - 1];
  return Alert::firstButtonReturn;
}

void FakeFeedback::show(const Alert& alert, std::function<void(int)> answered) {
  // Answers at once, before show returns, unlike the desktop box.
  const int answer = runModal(alert);
  if (answered) answered(answer);
}

}  // namespace appkit
