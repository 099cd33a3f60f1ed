/*
 * Turns a line edit's text and focus events into handler calls, and restricts typing through
 * validators that the edit box owns as its children.
 */
#include "ui/controls/edits.h"

#include <QRegularExpressionValidator>

namespace turnova {

namespace {

// Turns what is typed into capitals before the edit box takes it.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the text in place and accepts it, so no key is refused.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { fire(OnChange, this); });
}

void Edit::SetUpperCase(bool upper) {
  setValidator(upper ? new UpperCaseValidator(this) : nullptr);
}

void Edit::focusInEvent(QFocusEvent* event) {
  // The base class goes first, so the handler runs after Qt's own focus work.
  QLineEdit::focusInEvent(event);
  fire(OnEnter, this);
}

void Edit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  fire(OnExit, this);
}

MaskEdit::MaskEdit(int digits, QWidget* parent) : Edit(parent) {
  setMaxLength(digits);
  // For 4 digits the pattern is [0-9]{0,4}, which also allows an empty box.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), this));
}

}  // namespace turnova
