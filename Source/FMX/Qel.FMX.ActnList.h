#pragma once

#include <QAction>
#include <QString>

// An action that names its path icon ("PATH_ADD"): menus and buttons draw that icon.
class TQelAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString ImageName READ ImageName WRITE SetImageName)

public:
    explicit TQelAction(QObject *AParent = nullptr);
    TQelAction(const QString &AText, QObject *AParent = nullptr);

    QString ImageName() const { return FImageName; }
    // A new name is stored and announced through the action's changed() signal.
    void SetImageName(const QString &AValue);

    // Takes over the other action's text, tips, check state, enabled and visible state,
    // shortcut and icon, and its ImageName when it is a TQelAction.
    void Assign(const QAction &ASource);

private:
    QString FImageName;
};
