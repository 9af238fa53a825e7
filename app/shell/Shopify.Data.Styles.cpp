/*
 * Builds the program's shared look: it loads the style sheet resource into a style book, fills an
 * image list with icons that read their pictures on demand, and sets or clears the global font,
 * grid and button defaults. The constructor publishes the module through GInstance once both parts
 * are ready, and the destructor withdraws it. A name's position in ImageNames() sets the order in
 * which its picture is added to the list. ListImage needs no module, so an icon can be made before
 * one exists.
 */
#include "Shopify.Data.Styles.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Grid.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Qel.Logs.h"

namespace {
TdmStyles *GInstance = nullptr;

// A size that fails to load is logged and left out, so the icon may end up with one size or none.
// "back" is looked up as :/imagelist/back_32 and :/imagelist/back_16.
QIcon ImageListIcon(const QString &AName)
{
    QIcon icon;
    for (int size : {32, 16}) {
        const QString resource = QStringLiteral(":/imagelist/%1_%2").arg(AName).arg(size);
        const QPixmap pixmap = QPixmap::fromImage(qel::ResourcePng(resource));
        if (pixmap.isNull())
            Log::w(QStringLiteral("TdmStyles: the image ") + resource +
                   QStringLiteral(" is missing"));
        else
            icon.addPixmap(pixmap);
    }
    return icon;
}

// An image of the list, read when it is first asked for: few are drawn before the products
// list is shown, many never.
class TLazyImageEngine final : public qel::TLazyIconEngine
{
public:
    explicit TLazyImageEngine(const QString &AName) : FName(AName) {}
    // The copy takes FIcon and FLoaded along: a clone of a loaded engine reads nothing again,
    // while a clone of an unloaded one loads for itself.
    QIconEngine *clone() const override { return new TLazyImageEngine(*this); }

protected:
    const QIcon &Made(QIcon::Mode) override
    {
        // A flag, not a test for an empty icon, marks the load, so a missing picture is searched
        // for and logged once per engine instead of at each request.
        if (!FLoaded) {
            FIcon = ImageListIcon(FName);
            FLoaded = true;
        }
        return FIcon;
    }

private:
    QString FName;
    QIcon FIcon;
    bool FLoaded = false;
};
} // namespace

TdmStyles::TdmStyles(QObject *AParent) : QObject(AParent)
{
    if (const std::shared_ptr<ICore> core = AppCore())
        core->SplashMessage(QCoreApplication::translate("TdmStyles", "Creating styles..."));
    FStyleBook = new TQelStyleBook(this);
    if (!FStyleBook->LoadFromResource())
        Log::w(QStringLiteral("TdmStyles: the style sheet resource is missing"));
    FStyleBook->SetUseStyleManager(true);
    FImageList = new qel::TImageList(this);
    for (const QString &name : ImageNames())
        FImageList->Add(name, ListImage(name));
    GInstance = this;
}

TdmStyles::~TdmStyles()
{
    // With a second module alive, destroying the older one must not withdraw the newer one.
    if (GInstance == this)
        GInstance = nullptr;
}

TdmStyles *TdmStyles::Instance()
{
    return GInstance;
}

const QStringList &TdmStyles::ImageNames()
{
    // The order is an interface: screens keep image indexes ("collactions" spelt so).
    static const QStringList names{QStringLiteral("back"),     QStringLiteral("back_all"),
                                   QStringLiteral("forward"),  QStringLiteral("forward_all"),
                                   QStringLiteral("details"),  QStringLiteral("seo"),
                                   QStringLiteral("options"),  QStringLiteral("collactions"),
                                   QStringLiteral("media"),    QStringLiteral("conditions"),
                                   QStringLiteral("quantity"), QStringLiteral("location"),
                                   QStringLiteral("address"),  QStringLiteral("about"),
                                   QStringLiteral("edit"),     QStringLiteral("delete"),
                                   QStringLiteral("add"),      QStringLiteral("mass_changer"),
                                   QStringLiteral("export")};
    return names;
}

QIcon TdmStyles::ListImage(const QString &AName)
{
    return QIcon(new TLazyImageEngine(AName));
}

int TdmStyles::ImageIndex(const QString &AName)
{
    return FImageList->IndexOf(AName);
}

void InitializeStyleDefaults()
{
    qel::SetDefaultFontFamily(QStringLiteral("Segoe UI"));
    qel::SetDefaultFontSize(13);
    GridMinRowHeight = 36;
    qel::SetPositiveButtonStyle(QStringLiteral("button.green"));
}

// The settings are global, so each one made in InitializeStyleDefaults is reset here; a setting
// added there needs its counterpart here.
void FinalizeStyleDefaults()
{
    qel::SetDefaultFontFamily(QString());
    qel::SetDefaultFontSize(0);
    GridMinRowHeight = 21;
    qel::SetPositiveButtonStyle(QString());
}
