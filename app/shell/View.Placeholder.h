#pragma once

#include <QMainWindow>

// Plain main window that stands in until the real main view is registered.
class TViewPlaceholder final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TViewPlaceholder(QWidget *AParent = nullptr);
};
