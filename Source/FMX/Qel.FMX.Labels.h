#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>
#include <QTextLayout>

class TCustomFormatLabel;

using TFormatLabelLinkClickEvent =
    std::function<void(TCustomFormatLabel *ASender, const QString &AHRef)>;

// A label that shows a small markup: <b>/<strong>, <i>/<em>, <u>, <font color="#RRGGBB"> and
// <a href="...">. The markup has no escape form, so a text from outside (a store's or a
// connection's name) goes through SetPlainText, which shows it exactly as it is.
class TCustomFormatLabel : public QLabel
{
    Q_OBJECT

public:
    struct TLink
    {
        QString HRef;
        int StartPos = 0; // positions in the text without tags, end exclusive
        int EndPos = 0;
    };

    explicit TCustomFormatLabel(QWidget *AParent = nullptr);
    ~TCustomFormatLabel() override;

    // The markup text. Setting it parses the markup and raises EInvalidOpException for tags
    // that do not pair up (the text then shows as it was given).
    QString Text() const { return FText; }
    void SetText(const QString &AValue);
    // Shows the text as it is: no tag is read.
    void SetPlainText(const QString &AValue);
    // The text as shown, without tags.
    QString DisplayText() const { return FLayout.text(); }

    QColor LinkColor() const { return FLinkColor; }
    void SetLinkColor(const QColor &AValue);
    // The font styles of link text: bold, italic, underline.
    struct TFontStyles
    {
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
    };
    TFontStyles LinkStyle() const { return FLinkStyle; }
    void SetLinkStyle(const TFontStyles &AValue);

    // A label without a handler is transparent for the mouse.
    const TFormatLabelLinkClickEvent &OnLinkClick() const { return FOnLinkClick; }
    void SetOnLinkClick(TFormatLabelLinkClickEvent AValue);

    const std::vector<TLink> &Links() const { return FLinks; }
    QString SelectedLink() const { return FSelectedLink; }
    // The formatted spans of the shown text (tests and painting).
    QList<QTextLayout::FormatRange> Formats() const { return FLayout.formats(); }
    // The link at a point of the label; null when there is none (or no handler).
    const TLink *LinkAt(const QPoint &APoint) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int AWidth) const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void ParseText();
    void ShowRaw(const QString &AText);
    // Lays the text out at AWidth (no limit when negative); the height it needs.
    qreal DoLayout(QTextLayout &ALayout, qreal AWidth) const;
    void Relayout();
    QRectF TextRect() const;
    // The top of the laid-out text inside ARect by the vertical alignment.
    qreal TextTop(const QTextLayout &ALayout, const QRectF &ARect) const;

    QString FText;
    bool FPlain = false;
    std::vector<TLink> FLinks;
    QString FSelectedLink;
    QColor FLinkColor{0x10, 0x83, 0xEE};
    TFontStyles FLinkStyle{false, false, true};
    TFormatLabelLinkClickEvent FOnLinkClick;
    QTextLayout FLayout;
    qreal FLayoutWidth = -2;
};

// The label of forms and screens.
class TFormatLabel : public TCustomFormatLabel
{
    Q_OBJECT

public:
    explicit TFormatLabel(QWidget *AParent = nullptr) : TCustomFormatLabel(AParent) {}
};

// Text of hint panels: aligned to the top.
class TInfoHint : public TCustomFormatLabel
{
    Q_OBJECT

public:
    explicit TInfoHint(QWidget *AParent = nullptr);
};

namespace qel {
// Registers TCustomFormatLabel, TFormatLabel and TInfoHint for creation by name.
void RegisterLabelClasses();
} // namespace qel
