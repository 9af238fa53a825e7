#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces the settings pages share.
namespace qel {
// The card of a page: a bordered panel filling the page, with AHeight fixed on the page.
QWidget *CreateSettingsCard(QWidget *APage, int AHeight);
// The header of a card: title, description and the bottom line; 45 high, 16 below.
void AddSettingsHeader(QWidget *ACard, const QString &ATitle, const QString &ADescription,
                       QLabel **ATitleLabel = nullptr, QLabel **ADescrLabel = nullptr);
// A labelled row 30 high; the label's column is the same on every page.
QWidget *AddSettingsRow(QWidget *ACard, const QString &AName, const QString &ACaption,
                        QWidget *AEditor, QLabel **ALabel = nullptr);
// The edit shows ASuffix after the text (the style data "suffix.text" of "edit.with.suffix").
void SetEditSuffix(QLineEdit *AEdit, const QString &ASuffix);
// A password edit with a button that shows or hides the characters.
void AddShowPasswordButton(QLineEdit *AEdit);
// AWidth wide as designed, wider when the caption needs it (fonts differ between desktops).
void SetDesignedButtonSize(QPushButton *AButton, int AWidth, int AHeight);
} // namespace qel
