#pragma once

#include <vector>

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TCustomTokenEdit;

// One token chip: its text, the part "background" and the layout "lButtons" holding the
// remove button "btnRemove". The chip sizes itself to its text.
class TTokenEditItem : public QWidget
{
    Q_OBJECT

public:
    explicit TTokenEditItem(QWidget *AParent = nullptr);
    ~TTokenEditItem() override;

    QString Text() const { return FText; }
    void SetText(const QString &AText);
    QObject *TagObject() const { return FTagObject; }
    void SetTagObject(QObject *AObject) { FTagObject = AObject; }
    QToolButton *RemoveButton() const { return FRemove; }

    // The width the text needs when it may be AMaxWidth wide, with the background's margins and
    // padding and the buttons' layout; the current width without a positive AMaxWidth.
    int NeededWidth(int AMaxWidth) const;

signals:
    void RemoveClicked(TTokenEditItem *AItem);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QString FText;
    QPointer<QObject> FTagObject;
    QWidget *FBackground = nullptr;
    QLabel *FLabel = nullptr;
    QWidget *FButtons = nullptr;
    QToolButton *FRemove = nullptr;
};

// The tokens as a string list: each operation maps onto the token items.
class TTokenStrings
{
public:
    explicit TTokenStrings(TCustomTokenEdit *AEdit) : FEdit(AEdit) {}

    int Count() const;
    QString Get(int AIndex) const;
    void Put(int AIndex, const QString &AValue);
    QObject *GetObject(int AIndex) const;
    void PutObject(int AIndex, QObject *AObject);
    // The new token's index, or that of the equal token already there.
    int Add(const QString &AValue);
    void Insert(int AIndex, const QString &AValue);
    void Delete(int AIndex);
    void Exchange(int AIndex1, int AIndex2);
    // Compared without regard to case; -1 when absent.
    int IndexOf(const QString &AValue) const;
    void Clear();
    void Assign(const QStringList &AList);
    QStringList ToStringList() const;

    void BeginUpdate();
    void EndUpdate();

private:
    void Changed();

    TCustomTokenEdit *FEdit = nullptr;
    int FUpdateCount = 0;
    bool FTextChanged = false;
};

// Where the tokens of a token edit go: their widths (with margins) and margins in, their
// places out.
struct TTokenBox
{
    int Width = 0;
    QMargins Margins;
};

struct TTokenLayout
{
    std::vector<QRect> Rects;
    int LineHeight = 0;
    int ContentHeight = 0;
};

namespace qel {
// Lines of tokens in a content width AWidth: a line is AItemHeight plus the first token's top
// and bottom margins high (at least 20); AHorizontalGap between lines, AVerticalGap between
// tokens on a line; a token is never wider than AWidth.
TTokenLayout LayoutTokens(const std::vector<TTokenBox> &ATokens, int AWidth, int AItemHeight,
                          int AHorizontalGap, int AVerticalGap);
} // namespace qel

// The scroll content holding the token chips.
class TTokenEditContent : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// Comma-separated tokens shown as removable chips, with the inner edit "Edit" where new ones
// are typed and taken on Enter. While ReadOnly the merchant can neither type nor remove a
// token; changes made by code still apply.
class TCustomTokenEdit : public QScrollArea
{
    Q_OBJECT

public:
    explicit TCustomTokenEdit(QWidget *AParent = nullptr);
    ~TCustomTokenEdit() override;

    TTokenStrings &Items() { return FItems; }
    void SetItems(const QStringList &AList) { FItems.Assign(AList); }
    QString Text() const;
    void SetText(const QString &AValue);
    int Count() const { return static_cast<int>(FTokens.size()); }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue);
    int HorizontalGap() const { return FHorizontalGap; }
    void SetHorizontalGap(int AValue);
    int VerticalGap() const { return FVerticalGap; }
    void SetVerticalGap(int AValue);
    int MinTokenLength() const { return FMinTokenLength; }
    void SetMinTokenLength(int AValue) { FMinTokenLength = AValue; }
    QString TextPrompt() const;
    void SetTextPrompt(const QString &AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);

    // The value bindings read and write: Text; an empty value clears the tokens.
    QVariant Data() const { return Text(); }
    void SetData(const QVariant &AValue);

    const qel::TNotifyEvent &OnChange() const { return FOnChange; }
    void SetOnChange(qel::TNotifyEvent AHandler) { FOnChange = std::move(AHandler); }
    qel::IControlEditLink *EditLink() const { return FEditLink; }
    // The link's read-only state becomes ReadOnly.
    void SetEditLink(qel::IControlEditLink *ALink);

    // A new token, or nullptr when one with that text exists (without regard to case).
    TTokenEditItem *AddToken(const QString &ATitle);
    TTokenEditItem *InsertToken(int AIndex, const QString &ATitle);
    void RemoveToken(int AIndex);
    void ExchangeTokens(int AIndex1, int AIndex2);
    void Clear();
    TTokenEditItem *ItemByIndex(int AIndex) const;
    int IndexOfToken(const QString &ATitle) const;
    QLineEdit *InnerEdit() const { return FEdit; }
    TTokenEditContent *Content() const { return FContent; }

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    // Lays the tokens out again.
    void Realign();

    QSize sizeHint() const override { return {200, 120}; }

signals:
    // A change the merchant made (Enter in the inner edit, a remove click), after the change.
    void UserChanged();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    friend class TTokenStrings;
    TTokenEditItem *NewItem(const QString &ATitle);
    void ContentChanged();
    void DoChanged();
    void TokenEntered();
    void RemoveClicked(TTokenEditItem *AItem);
    void PlaceEdit();

    TTokenStrings FItems{this};
    std::vector<TTokenEditItem *> FTokens;
    TTokenEditContent *FContent = nullptr;
    QLineEdit *FEdit = nullptr;
    qel::TNotifyEvent FOnChange;
    qel::IControlEditLink *FEditLink = nullptr;
    int FItemHeight = 28;
    int FHorizontalGap = 4;
    int FVerticalGap = 4;
    int FMinTokenLength = 1;
    int FUpdateCount = 0;
    bool FPendingChange = false;
    bool FUserChange = false;
    bool FReadOnly = false;
};

class TTokenEdit : public TCustomTokenEdit
{
    Q_OBJECT

public:
    using TCustomTokenEdit::TCustomTokenEdit;
};

namespace qel {
// Registers the token edit and its chip.
void RegisterTokenEditClasses();
} // namespace qel
