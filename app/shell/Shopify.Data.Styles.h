#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Shopify.Services.h"

class TQelStyleBook;

// The style module: the program's one style book (applied to every window) and its image list
// of 19 pictures, each at 32 and 16 pixels. Created first at start-up; the core registers it
// as IDataStyles once all forms exist.
class TdmStyles : public QObject, public IDataStyles
{
    Q_OBJECT

public:
    explicit TdmStyles(QObject *AParent = nullptr);
    ~TdmStyles() override;

    // The module the program created; nullptr before and after.
    static TdmStyles *Instance();
    // The image names in the list's order; screens refer to them by position.
    static const QStringList &ImageNames();
    // The list's picture AName at both sizes, read when it is first asked for (a missing one is
    // logged then).
    static QIcon ListImage(const QString &AName);

    TQelStyleBook *QelStyleBook() const { return FStyleBook; }

    // IDataStyles
    qel::TImageList *ImageList() override { return FImageList; }
    int ImageIndex(const QString &AName) override;

private:
    TQelStyleBook *FStyleBook = nullptr;
    qel::TImageList *FImageList = nullptr;
};

// The program-wide look set before any form exists (the font family and size), and its undoing
// at the end of the program.
void InitializeStyleDefaults();
void FinalizeStyleDefaults();
