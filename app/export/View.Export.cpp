/*
 * A three-page wizard that gathers the fields, the target file and its format, then queues a bulk
 * GraphQL query for products. The export action leads to DoExport, which checks the target, copies
 * the choices into a TMutationExport and gives it to the mutation controller; the view closes only
 * if the job was accepted. From there the job carries all that is needed: ExportDone works from
 * the job alone, saves the result and reports through the notification center, so it doesn't
 * depend on the view still being open.
 */
#include "View.Export.h"

#include <filesystem>
#include <system_error>

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "Form.Modal.h"
#include "Frame.CSV.Settings.h"
#include "Frame.Fields.Selector.h"
#include "Frame.Progress.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Edit.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.GraphQL.h"
#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.PathIcons.h"
#include "Qel.Shell.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.h"

namespace {

// The values are page indexes in FTabControlWizard, so their order must match the order in which
// the constructor calls CreateKindPage, CreateFieldsPage and CreateTargetPage.
enum TPage
{
    pgKind,
    pgFields,
    pgTarget
};

// Path is the dotted name that AddFragmentDefinition takes apart. A path with a prefix that has no
// branch there would be listed and checkable, yet left out of the query.
struct TExportField
{
    const char *Group; // set on the first field of a group
    const char *Title;
    const char *Path;
};

// The fields the merchant can export, in list order.
const TExportField KExportFields[] = {
    {"General", "ID", "id"},
    {nullptr, "Title", "title"},
    {nullptr, "Status", "status"},
    {nullptr, "Product type", "productType"},
    {nullptr, "Vendor", "vendor"},
    {nullptr, "Description", "description"},
    {nullptr, "Description HTML", "descriptionHtml"},
    {nullptr, "Tags", "tags"},
    {nullptr, "Handle", "handle"},
    {nullptr, "Tracks Inventory", "tracksInventory"},
    {nullptr, "Created At", "createdAt"},
    {nullptr, "Updated At", "updatedAt"},
    {nullptr, "Published At", "publishedAt"},
    {"SEO", "Title", "seo.title"},
    {nullptr, "Description", "seo.description"},
    {"Images", "ID", "images.id"},
    {nullptr, "URL", "images.url"},
    {nullptr, "AltText", "images.altText"},
    {nullptr, "Width", "images.width"},
    {nullptr, "Height", "images.height"},
    {"Options", "ID", "options.id"},
    {nullptr, "Name", "options.name"},
    {nullptr, "Values", "options.values"},
    {nullptr, "Position", "options.position"},
    {"Variants", "ID", "variants.id"},
    {nullptr, "Title", "variants.title"},
    {nullptr, "Barcode", "variants.barcode"},
    {nullptr, "Price", "variants.price"},
    {nullptr, "Compare At Price", "variants.compareAtPrice"},
    {nullptr, "Weight", "variants.weight"},
    {nullptr, "Weight Unit", "variants.weightUnit"},
    {nullptr, "Taxable", "variants.taxable"},
    {nullptr, "TaxCode", "variants.taxCode"},
};

// Ties the fragment uses in ExportQuery to the definition in AddFragmentDefinition; both must use
// the same name or the query is invalid.
const QString KFragment = QStringLiteral("ProductData");

QString TrViewExport(const char *AText)
{
    return QCoreApplication::translate("TViewExport", AText);
}

// Translates first and inserts the value afterwards, so the lookup key stays constant and a
// translation must keep "%s". With "/tmp/a" the text "\"%s\" is a folder." becomes "/tmp/a" in
// quotes followed by "is a folder."
QString TrWith(const char *AText, const QString &AValue)
{
    return TrViewExport(AText).replace(QLatin1String("%s"), AValue);
}

// Null when there is no core, so callers test the result; ShowError and ShowInfo then drop their
// text.
std::shared_ptr<IQelNotificationCenter> NotificationCenter()
{
    const std::shared_ptr<ICore> core = AppCore();
    return core ? core->NotificationCenter() : nullptr;
}

void ShowError(const QString &AText)
{
    if (const auto center = NotificationCenter())
        center->ShowError(AText);
}

void ShowInfo(const QString &AText)
{
    if (const auto center = NotificationCenter())
        center->ShowInfo(AText);
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Makes the folder of AFileName and checks that a file can be written there; the reason in
// AReason when not. The export then never runs for a target it cannot write.
bool PrepareTarget(const QString &AFileName, QString &AReason)
{
    // AReason is set on each path that returns false and left alone on success.
    const QFileInfo target(AFileName);
    if (target.isDir()) {
        AReason = TrWith("\"%s\" is a folder.", AFileName);
        return false;
    }
    const QString folder = target.absolutePath();
    // The error_code overload reports a failure instead of throwing, and a folder that already
    // exists is not an error. Missing parent folders are created as well.
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).constData()), error);
    if (error) {
        AReason = TrWith("The folder \"%s\" cannot be created: ", folder) +
                  QString::fromLocal8Bit(error.message().c_str());
        return false;
    }
    // Creating a real file tests what permission flags may not tell, such as a read-only volume.
    // The Xs are replaced by a unique suffix, so no existing file is touched, and the destructor
    // removes the probe on return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tillora_export_XXXXXX")));
    if (!probe.open()) {
        AReason =
            TrWith("No file can be written in the folder \"%s\": ", folder) + probe.errorString();
        return false;
    }
    return true;
}

QLabel *AddLabel(QWidget *AParent, QLayout *ALayout, const QString &AText, int APixelSize,
                 bool ABold)
{
    auto *label = new QLabel(AText, AParent);
    QFont font = label->font();
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    label->setFont(font);
    ALayout->addWidget(label);
    return label;
}

// AParent must already have a layout. The button is returned so that callers can set its state in
// the same statement.
QRadioButton *AddRadio(QWidget *AParent, QButtonGroup *AGroup, const QString &AName,
                       const QString &AText)
{
    auto *radio = new QRadioButton(AText, AParent);
    radio->setObjectName(AName);
    AGroup->addButton(radio);
    AParent->layout()->addWidget(radio);
    return radio;
}

// The paths of AFields below APrefix ("seo."), without it, in list order.
QStringList FieldsBelow(const QStringList &AFields, const QString &APrefix)
{
    // The dot belongs to the prefix: from "title", "seo.title" and "seo.description", the prefix
    // "seo." gives "title" and "description", while the plain "title" is skipped.
    QStringList below;
    for (const QString &field : AFields)
        if (field.startsWith(APrefix))
            below << field.mid(APrefix.size());
    return below;
}

// Turns the flat dotted paths into nested selections: "id", "seo.title" and "images.url" become
// id, seo { title } and images { edges { node { url } } }. A group without a chosen field is left
// out altogether, because GraphQL does not allow an object field with an empty selection.
void AddFragmentDefinition(TGraphQLObject *ARoot, const QStringList &AFields)
{
    TGraphQLObject *fragment = ARoot->EnterFragmentDefinition(KFragment, QStringLiteral("Product"));
    for (const QString &field : AFields)
        if (!field.contains(QLatin1Char('.')))
            fragment->AddField(field);
    if (const QStringList seo = FieldsBelow(AFields, QStringLiteral("seo.")); !seo.isEmpty())
        fragment->EnterField(QStringLiteral("seo"))->AddField(seo);
    // Images and variants are connections, so their fields sit under edges and node; seo and
    // options take theirs directly.
    if (const QStringList images = FieldsBelow(AFields, QStringLiteral("images."));
        !images.isEmpty())
        fragment->EnterField(QStringLiteral("images"))
            ->EnterField(QStringLiteral("edges"))
            ->EnterField(QStringLiteral("node"))
            ->AddField(images);
    if (const QStringList options = FieldsBelow(AFields, QStringLiteral("options."));
        !options.isEmpty())
        fragment->EnterField(QStringLiteral("options"))->AddField(options);
    if (const QStringList variants = FieldsBelow(AFields, QStringLiteral("variants."));
        !variants.isEmpty())
        fragment->EnterField(QStringLiteral("variants"))
            ->EnterField(QStringLiteral("edges"))
            ->EnterField(QStringLiteral("node"))
            ->AddField(variants);
}

} // namespace

TViewExport::TViewExport(QWidget *AOwner) : TViewContent(AOwner)
{
    setObjectName(QStringLiteral("ViewExport"));
    resize(771, 563);
    // A backdrop behind the pages. No layout manages it: resizeEvent gives it its size and
    // TabControlWizardChange decides when it shows.
    FLayoutHedaer = new QWidget(this);
    FLayoutHedaer->setObjectName(QStringLiteral("LayoutHedaer"));
    FLayoutHedaer->setAttribute(Qt::WA_StyledBackground);
    // Lets clicks pass through the backdrop to whatever lies in the same place.
    FLayoutHedaer->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *client = new QVBoxLayout(LayoutClient());
    client->setContentsMargins(16, 0, 16, 12);
    client->setSpacing(8);

    FHeader = new QWidget(LayoutClient());
    FHeader->setObjectName(QStringLiteral("lHeader"));
    auto *header = new QHBoxLayout(FHeader);
    header->setContentsMargins(0, 0, 0, 0);
    FLabelTitle = AddLabel(FHeader, header, TrViewExport("Export products"), 22, true);
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    header->addStretch();
    auto *close = new QPushButton(QStringLiteral("X"), FHeader);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, [this] { CloseWith(mrClose); });
    header->addWidget(close);
    // Hidden here, but the label inside still supplies the text for GetViewTitle.
    FHeader->hide();
    client->addWidget(FHeader);

    FTabControlWizard = new QStackedWidget(LayoutClient());
    FTabControlWizard->setObjectName(QStringLiteral("TabControlWizard"));
    client->addWidget(FTabControlWizard, 1);
    CreateKindPage();
    CreateFieldsPage();
    CreateTargetPage();
    CreateFooter();
    FProgress = new TFrameProgress(this);

    // Connected only after the pages and the footer exist. Adding the first page to an empty stack
    // already changes the current index, and TabControlWizardChange would then use FBtnOk and
    // FActionPrev before they are created.
    connect(FTabControlWizard, &QStackedWidget::currentChanged, this,
            [this] { TabControlWizardChange(); });
    FillFields();
    FLayoutHedaer->lower();
    FLayoutHedaer->hide();
    // The first page is already current, so this emits no currentChanged; the direct call below
    // gives the buttons their first text, style and state.
    SetPage(pgKind);
    TabControlWizardChange();
}

TViewExport::~TViewExport() = default;

QString TViewExport::GetViewTitle()
{
    return FLabelTitle->text();
}

// The page's index is its place in the order of calls. The labels' object names derive from AName:
// "TabItem0Main" gives "TabItem0MainTitle" and "TabItem0MainSubtitle".
QWidget *TViewExport::AddPage(const QString &AName, const QString &ATitle, const QString &ASubtitle)
{
    auto *page = new QWidget(FTabControlWizard);
    page->setObjectName(AName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(8);
    AddLabel(page, layout, ATitle, 20, true)->setObjectName(AName + QStringLiteral("Title"));
    AddLabel(page, layout, ASubtitle, 13, false)->setObjectName(AName + QStringLiteral("Subtitle"));
    layout->addSpacing(16);
    FTabControlWizard->addWidget(page);
    return page;
}

void TViewExport::CreateKindPage()
{
    QWidget *page = AddPage(QStringLiteral("TabItem0Main"), TrViewExport("Export"),
                            TrViewExport("Select which products you want export"));
    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("GroupExportKind"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(box);
    AddRadio(box, group, QStringLiteral("RadioButtonCurrPage"), TrViewExport("Current page"))
        ->setEnabled(false);
    // Kept in a member because DoExport asks it whether to limit the export to FSelectedIDs; when
    // it is not checked, all products are exported.
    FRadioButtonSelected =
        AddRadio(box, group, QStringLiteral("RadioButtonSelected"), TrViewExport("Selected"));
    FRadioButtonSelected->setEnabled(false);
    AddRadio(box, group, QStringLiteral("RadioButtonAllProd"), TrViewExport("All products"))
        ->setChecked(true);
    page->layout()->addWidget(box);
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

void TViewExport::CreateFieldsPage()
{
    QWidget *page = AddPage(QStringLiteral("TabItem1Fields"), TrViewExport("Fields to export"),
                            TrViewExport("Select fields for export"));
    FFieldsSelector = new TFrameFieldsSelector(page);
    FFieldsSelector->setObjectName(QStringLiteral("FrameFieldsSelector1"));
    static_cast<QVBoxLayout *>(page->layout())->addWidget(FFieldsSelector, 1);
}

// ALayout is the widget that gets the row, and its own layout must be a QVBoxLayout, as the cast
// below is unchecked.
QLineEdit *TViewExport::AddFileEdit(QWidget *ALayout, const QString &AName, const QString &AFilter,
                                    const QString &AExtension)
{
    auto *row = new QHBoxLayout();
    auto *label = new QLabel(TrViewExport("File name"), ALayout);
    label->setFixedWidth(80);
    row->addWidget(label);
    auto *edit = new QLineEdit(ALayout);
    edit->setObjectName(AName);
    edit->setMinimumHeight(28);
    // The name is made once, when the page is built, so its time is that of the view's creation
    // and not of the export.
    edit->setText(DefaultFileName(AExtension));
    row->addWidget(edit, 1);
    auto *browse = new TSaveDialogEditButton(edit);
    browse->setObjectName(AName + QStringLiteral("Browse"));
    // The library's button is a square inside the edit: the caption becomes its tip.
    browse->setToolTip(TrViewExport("Browse..."));
    browse->setAccessibleName(TrViewExport("Browse..."));
    browse->Dialog().Filters = QStringList{AFilter, TrViewExport("All files(*.*)")};
    // The extension goes in without its dot: ".csv" becomes "csv".
    browse->Dialog().DefaultExt = AExtension.mid(1);
    browse->Dialog().InitialDir = DocumentsFolder();
    static_cast<QVBoxLayout *>(ALayout->layout())->addLayout(row);
    return edit;
}

void TViewExport::CreateTargetPage()
{
    QWidget *page = AddPage(QStringLiteral("TabItem2Target"), TrViewExport("Target to export"),
                            TrViewExport("Select target file to export"));
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    auto *targets = new QWidget(page);
    targets->setObjectName(QStringLiteral("GroupTargets"));
    auto *targetsLayout = new QHBoxLayout(targets);
    targetsLayout->setContentsMargins(0, 0, 0, 0);
    // The format radios have a group of their own, apart from the one for the action after the
    // export, so a choice in one doesn't clear the other.
    auto *targetGroup = new QButtonGroup(targets);
    FRadioButtonTargetCSV =
        AddRadio(targets, targetGroup, QStringLiteral("RadioButtonTargetCSV"), TrViewExport("CSV"));
    FRadioButtonTargetJSONL =
        AddRadio(targets, targetGroup, QStringLiteral("RadioButtonTargetJSONL"),
                 TrViewExport("JSONL (Native format)"));
    targetsLayout->addStretch();
    FRadioButtonTargetCSV->setChecked(true);
    layout->addWidget(targets);

    FLayoutFileCSV = new QWidget(page);
    FLayoutFileCSV->setObjectName(QStringLiteral("LayoutFileCSV"));
    auto *csv = new QVBoxLayout(FLayoutFileCSV);
    csv->setContentsMargins(0, 0, 0, 0);
    FEditFileCSV = AddFileEdit(FLayoutFileCSV, QStringLiteral("EditFileCSV"),
                               TrViewExport("CSV file (*.csv)"), QStringLiteral(".csv"));
    FCSVSettings = new TFrameCSVSettings(FLayoutFileCSV);
    FCSVSettings->setObjectName(QStringLiteral("FFrameCSVSettings"));
    csv->addWidget(FCSVSettings);
    layout->addWidget(FLayoutFileCSV);

    FLayoutFileJSONL = new QWidget(page);
    FLayoutFileJSONL->setObjectName(QStringLiteral("LayoutFileJSONL"));
    auto *jsonl = new QVBoxLayout(FLayoutFileJSONL);
    jsonl->setContentsMargins(0, 0, 0, 0);
    FEditFileJSONL = AddFileEdit(FLayoutFileJSONL, QStringLiteral("EditFileJSONL"),
                                 TrViewExport("JSON Lines (*.jsonl)"), QStringLiteral(".jsonl"));
    layout->addWidget(FLayoutFileJSONL);

    auto *after = new QGroupBox(TrViewExport("What do you want to do when export finished?"), page);
    after->setObjectName(QStringLiteral("GroupAfterExportDo"));
    // The layout installs itself on the box, which owns it from then on. AddRadio needs it there,
    // so it has to come before the first radio.
    new QVBoxLayout(after);
    auto *afterGroup = new QButtonGroup(after);
    FRadioButtonAfterNothing = AddRadio(
        after, afterGroup, QStringLiteral("RadioButtonAfterNothing"), TrViewExport("Nothing"));
    FRadioButtonAfterOpenDir =
        AddRadio(after, afterGroup, QStringLiteral("RadioButtonAfterOpenDir"),
                 TrViewExport("Open directory contains result file"));
    // No member keeps this button: DoExport takes it as the choice when neither of the other two
    // is checked.
    AddRadio(after, afterGroup, QStringLiteral("RadioButtonAfterOpenFile"),
             TrViewExport("Open result file"));
    FRadioButtonAfterOpenDir->setChecked(true);
    layout->addWidget(after);
    layout->addStretch();

    // One connection is enough: the two formats exclude each other, so choosing either one toggles
    // the CSV button.
    connect(FRadioButtonTargetCSV, &QRadioButton::toggled, this, [this] { UpdateTargetLayouts(); });
    // The CSV button was checked before the connection was made, so the first state has to be
    // applied by hand.
    UpdateTargetLayouts();
}

void TViewExport::CreateFooter()
{
    auto *footer = new QWidget(LayoutClient());
    footer->setObjectName(QStringLiteral("lFooter"));
    footer->setFixedHeight(32);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();

    FActionExport = new QAction(TrViewExport("Export"), this);
    FActionExport->setObjectName(QStringLiteral("ActionExport"));
    // Return is the main key and Enter the one on the keypad; Qt treats them as different keys.
    FActionExport->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // The shortcut works while the focus is in this view or one of its children, which requires
    // the action to be added to the view below. It isn't bound to a page, so it starts the export
    // from an earlier page too, with the current settings.
    FActionExport->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(FActionExport);
    connect(FActionExport, &QAction::triggered, this, [this] { ExportActionExecute(); });
    // Next and Back count from the current page. Back is disabled on the first page and FBtnOk
    // triggers the export instead of Next on the last, which keeps the index within the three
    // pages.
    FActionNext = new QAction(TrViewExport("Next"), this);
    FActionNext->setObjectName(QStringLiteral("ActionNext"));
    connect(FActionNext, &QAction::triggered, this,
            [this] { SlidePage(FTabControlWizard->currentIndex() + 1); });
    FActionPrev = new QAction(TrViewExport("Back"), this);
    FActionPrev->setObjectName(QStringLiteral("ActionPrev"));
    connect(FActionPrev, &QAction::triggered, this,
            [this] { SlidePage(FTabControlWizard->currentIndex() - 1); });
    FActionCancel = new QAction(TrViewExport("Cancel"), this);
    FActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    connect(FActionCancel, &QAction::triggered, this, [this] { CloseWith(mrCancel); });

    FButtonPrev = new QPushButton(TrViewExport("Back"), footer);
    FButtonPrev->setObjectName(QStringLiteral("ButtonPrev"));
    const QImage prev =
        qel::PathIconImage(QStringLiteral("path_page_prev"), 16, QColor(0x4A, 0x55, 0x60));
    // Without an icon the button keeps just its text.
    if (!prev.isNull())
        FButtonPrev->setIcon(QIcon(QPixmap::fromImage(prev)));
    connect(FButtonPrev, &QPushButton::clicked, FActionPrev, &QAction::trigger);
    layout->addWidget(FButtonPrev);

    auto *cancel = new QPushButton(TrViewExport("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    qel::SetStyleLookup(cancel, QStringLiteral("button.cancel"));
    connect(cancel, &QPushButton::clicked, FActionCancel, &QAction::trigger);
    layout->addWidget(cancel);

    // Created without a text, since TabControlWizardChange sets both caption and style for the
    // page being shown.
    FBtnOk = new QPushButton(footer);
    FBtnOk->setObjectName(QStringLiteral("btnOk"));
    FBtnOk->setMinimumWidth(100);
    // The action is picked at the time of the click, so one button serves as Next on the first two
    // pages and as Export on the last.
    connect(FBtnOk, &QPushButton::clicked, this, [this] {
        (FTabControlWizard->currentIndex() == pgTarget ? FActionExport : FActionNext)->trigger();
    });
    layout->addWidget(FBtnOk);
    qel::SetDefaultButton(this, FBtnOk);
    LayoutClient()->layout()->addWidget(footer);
}

void TViewExport::FillFields()
{
    // The table's order becomes the order of the list, which Selected keeps and the query follows.
    // The product's "id" stays checked when its enabled flag is cleared below, so Selected still
    // returns it while the check commands pass it over.
    for (const TExportField &field : KExportFields) {
        if (field.Group)
            FFieldsSelector->AddGroup(TrViewExport(field.Group));
        // The title goes in untranslated because AddFeild looks it up itself, in the selector's
        // context; the group title above is translated here, in this view's context.
        QListWidgetItem *item = FFieldsSelector->AddFeild(QString::fromLatin1(field.Title),
                                                          QString::fromLatin1(field.Path));
        // The products' ID is what every line is keyed by: always exported.
        if (qstrcmp(field.Path, "id") == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
}

// An index outside the stack is ignored and the current page stays.
void TViewExport::SetPage(int AIndex)
{
    if (AIndex >= 0 && AIndex < FTabControlWizard->count())
        FTabControlWizard->setCurrentIndex(AIndex);
}

void TViewExport::SlidePage(int AIndex)
{
    qel::SlideToPage(FTabControlWizard, AIndex);
}

// Brings the buttons and the backdrop in line with the current page. It runs on each page change
// and once from the constructor.
void TViewExport::TabControlWizardChange()
{
    const int page = FTabControlWizard->currentIndex();
    const bool last = page == pgTarget;
    FBtnOk->setText((last ? FActionExport : FActionNext)->text());
    qel::SetStyleLookup(FBtnOk, last ? QStringLiteral("button.green")
                                     : QStringLiteral("button.wizard.next"));
    FActionPrev->setEnabled(page != pgKind);
    // The button only triggers the action on a click and does not follow its enabled state, so the
    // state is copied.
    FButtonPrev->setEnabled(FActionPrev->isEnabled());
    FLayoutHedaer->setVisible(page == pgFields);
    // Puts the backdrop below its siblings again, so that it can't cover the page.
    FLayoutHedaer->lower();
}

void TViewExport::UpdateTargetLayouts()
{
    FLayoutFileCSV->setVisible(FRadioButtonTargetCSV->isChecked());
    FLayoutFileJSONL->setVisible(FRadioButtonTargetJSONL->isChecked());
}

void TViewExport::resizeEvent(QResizeEvent *AEvent)
{
    TViewContent::resizeEvent(AEvent);
    // The backdrop spans the full width at a fixed height; without this it would keep its old
    // width when the view is resized.
    FLayoutHedaer->setGeometry(0, 0, width(), 105);
}

void TViewExport::AddModel(TViewModelChanges *AViewModel)
{
    // Takes a copy of the selection as it is now, so later changes in the model don't reach the
    // export. A null model clears the list.
    FSelectedIDs = AViewModel ? AViewModel->SelectedIDsAsStrArray() : QStringList();
}

// Inside a TFormModal the result ends the form; in any other window the view is just hidden and
// the result is dropped.
void TViewExport::CloseWith(int AModalResult)
{
    if (auto *form = qobject_cast<TFormModal *>(window()))
        form->SetModalResult(AModalResult);
    else
        Hide();
}

void TViewExport::ExportActionExecute()
{
    // On false the view stays open with its settings, so the user can correct them and try again.
    if (DoExport())
        CloseWith(mrOk);
}

QString TViewExport::DefaultFileName(const QString &AExtension)
{
    // The name is exact to the minute, so two views opened within one minute propose the same
    // file; DoExport asks before it replaces an existing one. "MM" is the month and "mm" the
    // minutes.
    return QDir(DocumentsFolder())
        .filePath(QStringLiteral("products_export_") +
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm")) +
                  AExtension);
}

// Builds one of two query shapes that share one fragment: a separate product field for each ID or,
// with no IDs, the products connection.
QString TViewExport::ExportQuery(const QStringList &AFields, const QStringList &ASelectedIDs)
{
    std::unique_ptr<TGraphQLObjectAutoFree> root;
    if (!ASelectedIDs.isEmpty()) {
        root = TGraphQLObject::Query(QString());
        // Each field needs an alias of its own, because GraphQL rejects the same response name
        // with different arguments. Two IDs give "product1" and "product2", both querying product.
        for (int i = 0; i < ASelectedIDs.size(); ++i)
            root->EnterField(QStringLiteral("product") + QString::number(i + 1),
                             QStringLiteral("product"))
                ->AddArgument(QStringLiteral("id"), ASelectedIDs.at(i))
                ->AddFragment(KFragment);
    } else {
        root = std::make_unique<TGraphQLObjectAutoFree>(QStringLiteral("query"));
        root->EnterField(QStringLiteral("products"))
            ->AddArgument(QStringLiteral("first"), 100)
            ->Add([](TGraphQLObject *AProducts) {
                // Both calls start from AProducts, which makes pageInfo and edges siblings;
                // chaining them would nest the second inside the first.
                AProducts->EnterField(QStringLiteral("pageInfo"))
                    ->AddField({QStringLiteral("hasNextPage"), QStringLiteral("hasPreviousPage")});
                AProducts->EnterField(QStringLiteral("edges"))
                    ->AddField(QStringLiteral("cursor"))
                    ->EnterField(QStringLiteral("node"))
                    ->AddFragment(KFragment);
            });
    }
    // Added once at the root, after either branch, since both refer to the fragment by name.
    AddFragmentDefinition(root.get(), AFields);
    return root->ToString();
}

QString TViewExport::ExportVariables(const QStringList &ASelectedIDs)
{
    // The query for all products takes no variables, so the text stays empty; for the IDs "a" and
    // "b" the result is {"ids":["a","b"]}.
    if (ASelectedIDs.isEmpty())
        return QString();
    qel::TJson ids = qel::TJson::array();
    for (const QString &id : ASelectedIDs)
        ids.push_back(id.toStdString());
    return qel::JsonToString(qel::TJson{{"ids", ids}});
}

// Returns true once the job is queued, not when the file exists; the outcome comes later through
// ExportDone. Each refusal returns false before anything is queued.
bool TViewExport::DoExport()
{
    const bool isCSV = FRadioButtonTargetCSV->isChecked();
    QString fileName = (isCSV ? FEditFileCSV : FEditFileJSONL)->text().trimmed();
    if (fileName.isEmpty())
        return false;
    // A bare name such as "a.csv" goes to the documents folder. A name with a folder part differs
    // from its own fileName() and is kept as typed.
    if (QFileInfo(fileName).fileName() == fileName)
        fileName = QDir(DocumentsFolder()).filePath(fileName);
    if (QFileInfo::exists(fileName) && !TDialogServiceHelper::ShowConfirm(TrWith(
                                           "File \"%s\" already exists. Rewrite?", fileName)))
        return false;
    QString reason;
    // Done before the job is created, so a bad target shows up while the user is still at the
    // wizard. The reason goes to the log and into the warning.
    if (!PrepareTarget(fileName, reason)) {
        Log::e(QStringLiteral("Export to \"%1\" refused: %2").arg(fileName, reason));
        TDialogServiceHelper::ShowWarning(TrWith("Cannot export to \"%s\".", fileName) +
                                          QLatin1Char(' ') + reason);
        return false;
    }

    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IMutationController> controller =
        core ? core->MutationController() : nullptr;
    if (!controller)
        return false;
    // An empty list stands for all products, both in ExportQuery and in ExportVariables, so the
    // two must be given the same list.
    const QStringList ids = FRadioButtonSelected->isChecked() ? FSelectedIDs : QStringList();
    std::unique_ptr<TMutationExport> job = controller->CreateItemOf<TMutationExport>();
    job->SetTargetFileName(fileName);
    job->SetIsCSV(isCSV);
    // The CSV settings are copied for a JSONL target too; IsCSV decides whether the result is
    // converted.
    job->SetCSVDelimiter(FCSVSettings->DelimiterChar());
    job->SetCSVQuote(FCSVSettings->QuoteChar());
    job->SetAfterDo(FRadioButtonAfterNothing->isChecked()   ? TAfterDo::Nothing
                    : FRadioButtonAfterOpenDir->isChecked() ? TAfterDo::OpenDir
                                                            : TAfterDo::OpenFile);
    job->SetMutation(ExportQuery(FFieldsSelector->Selected(), ids));
    job->SetInputVariable(ExportVariables(ids));
    // No view is passed along with the callback, so whatever ExportDone needs must be stored in
    // the job beforehand.
    job->SetOnDone(&TViewExport::ExportDone);
    // Ownership of the job moves to the controller here, so all setters come first and job must
    // not be used afterwards; the message below takes the local fileName instead.
    if (!controller->AddItem(std::move(job)))
        return false;
    ShowInfo(TrWith("Export to \"%s\" started.", fileName));
    return true;
}

void TViewExport::ExportDone(TMutationItem *ASender)
{
    // The callback receives the base type; an item of another kind is ignored.
    auto *job = dynamic_cast<TMutationExport *>(ASender);
    if (!job)
        return;
    const QString target = job->TargetFileName();
    const TShopifyBulkOperation *operation = job->ResultOperation();
    // A missing operation gives an empty status. That takes the "not completed" branch below,
    // which tests the pointer again before it words the cause.
    const QString status = operation ? operation->Status() : QString();
    // Handled apart from the other unfinished states because a failed operation has an error code
    // to show.
    if (status == qel::BulkStatusFailed) {
        ShowError(TrViewExport("Export failed with error code: ") + operation->ErrorCode());
        return;
    }
    // A failure says why, as the log does.
    if (status != qel::BulkStatusCompleted) {
        const QString cause = operation
                                  ? TrViewExport("The store ended the export with the status ") +
                                        status + QLatin1Char('.')
                                  : TrViewExport("The store gave no result.");
        Log::e(QStringLiteral("Export to \"%1\" ended without a result (%2)")
                   .arg(target, operation ? status : QStringLiteral("no operation")));
        ShowError(TrWith("Export to \"%s\" failed.", target) + QLatin1Char(' ') + cause);
        return;
    }
    // SaveResult reports its failures by exception. They are caught here, so that the user gets a
    // message and the steps for a finished export are skipped.
    try {
        job->SaveResult();
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TViewExport.ExportDone"));
        ShowError(TrWith("Export to \"%s\" failed.", target) + QLatin1Char(' ') +
                  qel::ExceptionMessage(E));
        return;
    }
    ShowInfo(TrWith("Export to \"%s\" finished.", target));
    // Stays empty for TAfterDo::Nothing, in which case nothing is opened.
    QString open;
    if (job->AfterDo() == TAfterDo::OpenDir)
        open = QFileInfo(target).absolutePath();
    else if (job->AfterDo() == TAfterDo::OpenFile)
        open = target;
    // Opening is handed to the main thread, as this callback may run on a pool thread. The path is
    // captured by value because the queued call can run after this function has returned and its
    // locals are gone.
    if (!open.isEmpty())
        TMainThread::Queue([open] { ShellOpen(open); });
}
