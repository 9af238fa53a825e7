#pragma once

#include <memory>

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace qel {
class TGlyph;
class TImageList;
} // namespace qel

class TQelWindowBorderWin;

// The framework's window-border service: makes the styled border of a window.
class IFMXWindowBorderService
{
public:
    static inline const QUuid GUID{QStringLiteral("{F3FC3133-CEF0-446F-B3C6-7820989DDFC6}")};
    virtual ~IFMXWindowBorderService() = default;
    // A new border for the window; the window owns it.
    virtual TQelWindowBorderWin *CreateWindowBorder(QWidget *AForm) = 0;
};

class TQelFMXWindowBorderService final : public IFMXWindowBorderService
{
public:
    TQelWindowBorderWin *CreateWindowBorder(QWidget *AForm) override;
};

// The styled border of a window. Its style link is the window's part "windowborderstyle";
// the link's padding follows the system's frame thickness whenever the window is resized, and
// the link's part "glyphstyle" shows the window's icon.
class TQelWindowBorderWin : public QObject
{
    Q_OBJECT

public:
    explicit TQelWindowBorderWin(QWidget *AForm);
    ~TQelWindowBorderWin() override;

    // The border of a window, when it has one of ours.
    static TQelWindowBorderWin *Of(const QWidget *AForm);

    QWidget *Form() const { return FForm; }
    QWidget *StyleLink() const { return FStyleLink; }
    qel::TGlyph *Glyph() const { return FGlyph; }

    // Looks the style link and the glyph up again (after the window's style changed).
    void ApplyStyle();
    // Shows picture AIndex of AImages as the window's icon; nothing without a glyph.
    void SetImage(int AIndex, qel::TImageList *AImages);

    // The padding of the style link for a frame of that thickness (the distances of the
    // frame's sides from the client area, as the system reports them).
    static QMargins FramePadding(const QMargins &AFrame);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Resized();

    QPointer<QWidget> FForm;
    QPointer<QWidget> FStyleLink;
    QPointer<qel::TGlyph> FGlyph;
    bool FStyleApplied = false;
};

namespace qel {
// Puts the program's window-border service in place (start-up) and takes it away again.
void InstallWindowBorderService();
void UninstallWindowBorderService();
// The window-border service in place; none before installation.
std::shared_ptr<IFMXWindowBorderService> WindowBorderService();
} // namespace qel
