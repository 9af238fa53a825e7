/*
 * Tests the product details and SEO frames on a products view model whose data set holds one
 * stored product. The data set reaches the editors through a TQelDataSetModel that belongs to a
 * stub list view, and typing in an editor goes back into the field of the current record. Tests of
 * the details frame build it with NewDetails, usually choose a record by passing its ProductID to
 * UpdateView, and then find an editor by the key of its row. Saving rules are checked with a table
 * of cases, and the ID row with a fixture that temporarily activates its own settings item.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "Frame.Base.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Meta.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Registration.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Products.h"

namespace {
// Stands in for the products list: it owns the bind source and answers its view model.
class TListViewStub final : public TFrameBase
{
public:
    explicit TListViewStub(TViewModelChanges *AViewModel) : FViewModel(AViewModel) {}

protected:
    // The stub has no logic of its own: through this override, code that knows just the base frame
    // can get the view model. The pointer is borrowed from the fixture.
    IInterface *GetViewModelObject() override { return FViewModel; }

private:
    TViewModelChanges *FViewModel;
};

const QString ProductID = QStringLiteral("gid://shopify/Product/1");

// A products view model holding one stored product, the list stand-in and its bind source.
class GuiFrameProductDetails : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qel::RegisterLibraryClasses();
        FModel.Create();
        TQelDataSet *data = FModel.ViewData();
        data->Open();
        data->Append();
        data->FieldByName(QStringLiteral("id"))->SetAsString(ProductID);
        data->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Canvas bag"));
        data->FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("Tillora"));
        data->FieldByName(QStringLiteral("handle"))->SetAsString(QStringLiteral("canvas-bag"));
        data->FieldByName(QStringLiteral("seo_title"))->SetAsString(QStringLiteral("Bag"));
        // Post stores the record and leaves edit mode. The first test depends on this when it
        // checks that merely showing the product starts no edit.
        data->Post();
        FBindSource = new TQelDataSetModel(data, &FList);
    }

    // Calls AfterConstruction by hand, before the frame is sized and shown. No record is chosen
    // yet; a test does that with UpdateView when it needs one.
    std::unique_ptr<TFrameProductDetails> NewDetails()
    {
        auto frame = std::make_unique<TFrameProductDetails>(nullptr, FBindSource);
        frame->AfterConstruction();
        frame->resize(500, 400);
        frame->Show();
        return frame;
    }
    // Gives null for a missing row as well as for a row without an editor. qobject_cast passes a
    // null on, so callers can cast first and check once.
    static QWidget *Editor(TCustomKeyVerticalGrid *AGrid, const char *AKey)
    {
        TQelVerticalGridRow *row = AGrid->GetRow(QString::fromLatin1(AKey));
        return row ? row->InlineEditor() : nullptr;
    }
    // Leaves the record in edit mode with the change unposted. A test that needs the value stored
    // calls Post itself; the validation test checks the unposted state.
    static void SetField(TQelDataSet *AData, const char *AField, const QVariant &AValue)
    {
        AData->Edit();
        AData->FieldByName(QString::fromLatin1(AField))->SetValue(AValue);
    }

    TViewModelProducts FModel;
    // Declared after FModel, whose address it keeps, so it is destroyed before the view model.
    TListViewStub FList{&FModel};
    TQelDataSetModel *FBindSource = nullptr;
};

TEST_F(GuiFrameProductDetails, EditorsFollowTheRecordAndOnlyTheMerchantsTypingEditsIt)
{
    auto frame = NewDetails();
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    auto *title = qobject_cast<QLineEdit *>(Editor(frame->Grid(), "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Canvas bag"));
    // Filling the editors must not count as an edit, or opening a product would already mark it as
    // modified.
    EXPECT_FALSE(FModel.ViewData()->IsEditing());
    EXPECT_EQ(frame->DisplayName(), QStringLiteral("Details"));

    title->setFocus();
    title->selectAll();
    // These are real key events, so they count as the merchant's typing, and selectAll makes the
    // first key replace the old title. Nothing is posted before the check, so the field has to
    // follow while the text is being typed.
    QTest::keyClicks(title, QStringLiteral("Tote"));
    EXPECT_EQ(FModel.ViewData()->FieldByName(QStringLiteral("title"))->AsString(),
              QStringLiteral("Tote"));
    EXPECT_TRUE(FModel.IsModified());
}

// The combo shows the store's status in words and gives the store's value back.
TEST_F(GuiFrameProductDetails, StatusShowsTheStoredValueAndWritesTheStoresSpelling)
{
    SetField(FModel.ViewData(), "status", QStringLiteral("DRAFT"));
    FModel.ViewData()->Post();
    auto frame = NewDetails();
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    auto *status = qobject_cast<QComboBox *>(Editor(frame->Grid(), "status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->currentText(), QStringLiteral("Draft"));

    status->setCurrentIndex(status->findText(QStringLiteral("Archived")));
    // Qt emits activated when a user picks an item but not for setCurrentIndex, so the test emits
    // it to make the change count as the merchant's choice. "Archived" then has to arrive in the
    // field as "ARCHIVED".
    emit status->activated(status->currentIndex());
    EXPECT_EQ(FModel.ViewData()->FieldByName(QStringLiteral("status"))->AsString(),
              QStringLiteral("ARCHIVED"));
}

struct ValidationCase
{
    const char *Name;
    // A third value, "mass_editor", swaps the stored product for a blank record.
    const char *ProductID; // "" keeps the stored product; "new" inserts one
    const char *Title;     // nullptr: untouched
    const char *Vendor;    // nullptr: untouched
    bool Valid;
    const char *Message;
};

void PrintTo(const ValidationCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// WithParamInterface adds GetParam to a class that already derives from Test through the other
// fixture; TestWithParam would bring in a second Test base.
class GuiFrameProductDetailsValidation : public GuiFrameProductDetails,
                                         public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P(GuiFrameProductDetailsValidation, TitleAndVendorAreCheckedBeforeASave)
{
    const ValidationCase &c = GetParam();
    auto frame = NewDetails();
    TQelDataSet *data = FModel.ViewData();
    QString id = ProductID;
    const QString kind = QString::fromLatin1(c.ProductID);
    if (kind == QLatin1String("new")) {
        FModel.Insert();
        // Insert gives the new record a temporary id that begins with "newid_", and the frame is
        // pointed at the record by that id.
        id = data->FieldByName(QStringLiteral("id"))->AsString();
        ASSERT_TRUE(id.startsWith(QLatin1String("newid_")));
    } else if (kind == QLatin1String("mass_editor")) {
        // The blank record of mass-edit mode.
        data->EmptyDataSet();
        // The blank record gets no id; "mass_editor" itself is passed to UpdateView as the
        // ProductID.
        data->Append();
        id = kind;
    }
    frame->UpdateView({{QStringLiteral("ProductID"), id}});
    // Tests the pointer and not the text: nullptr leaves the field alone, while "" still starts an
    // edit and writes an empty title. The two mass-edit cases differ in just this.
    if (c.Title)
        SetField(data, "title", QString::fromLatin1(c.Title));
    if (c.Vendor)
        SetField(data, "vendor", QString::fromLatin1(c.Vendor));

    EXPECT_EQ(frame->Validate(), c.Valid);
    // Comparing the message as well keeps a case from passing because the wrong field was refused.
    EXPECT_EQ(frame->Validator()->ValidationMessage(), QString::fromLatin1(c.Message));
}

// The rows give the rules: a title of nothing but spaces counts as empty, a stored product may not
// lose its vendor, and a new product needs a title but no vendor. A mass-edit record may stay
// blank, so MassEditUntouched is valid, but a title written as "" is refused.
INSTANTIATE_TEST_SUITE_P(
    Products, GuiFrameProductDetailsValidation,
    ::testing::Values(
        ValidationCase{"ExistingFilled", "", nullptr, nullptr, true, ""},
        ValidationCase{"ExistingVendorCleared", "", nullptr, "", false, "Vendor can't be empty"},
        ValidationCase{"ExistingTitleBlank", "", "   ", nullptr, false, "Title can't be empty"},
        ValidationCase{"NewWithTitleNoVendor", "new", "Tote", nullptr, true, ""},
        ValidationCase{"NewWithoutTitle", "new", nullptr, nullptr, false, "Title can't be empty"},
        ValidationCase{"MassEditUntouched", "mass_editor", nullptr, nullptr, true, ""},
        ValidationCase{"MassEditTitleCleared", "mass_editor", "", nullptr, false,
                       "Title can't be empty"}),
    [](const ::testing::TestParamInfo<ValidationCase> &AInfo) { return AInfo.param.Name; });

TEST_F(GuiFrameProductDetails, RightAfterInsertingTheTitleHasTheFocusAndNoMark)
{
    auto frame = NewDetails();
    // The focus widget of the application is that of the active window.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    // Taken before the insert and used after it, so the frame has to keep its editors when it
    // moves to another record.
    QWidget *title = Editor(frame->Grid(), "title");
    FModel.Insert();
    frame->UpdateView({{QStringLiteral("ProductID"), FModel.CurrentID()}});
    // The title is empty and would not pass, but a form just opened shows no error yet. The mark
    // appears once Validate has been called.
    EXPECT_EQ(frame->Validator()->ControlEffect(title), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), title);
    EXPECT_FALSE(frame->Validate());
    EXPECT_NE(frame->Validator()->ControlEffect(title), nullptr);
}

TEST_F(GuiFrameProductDetails, ARefreshNeitherEditsNorMarksUntilItEnds)
{
    auto frame = NewDetails();
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    auto *title = qobject_cast<QLineEdit *>(Editor(frame->Grid(), "title"));
    // Until ViewEndUpdate the validator is off and the editors keep their old text, whatever
    // happens to the data set.
    frame->ViewBeginUpdate();
    EXPECT_FALSE(frame->Validator()->Enabled());
    TQelDataSet *data = FModel.ViewData();
    // Changes the data as a refresh would, not by typing. Even after Post the editor still has to
    // show "Canvas bag" and carry no mark.
    SetField(data, "title", QString());
    data->Post();
    EXPECT_EQ(title->text(), QStringLiteral("Canvas bag"));
    EXPECT_EQ(frame->Validator()->ControlEffect(title), nullptr);
    // Ending the update catches up with the data: the editor takes over the empty title and is
    // marked at once, unlike the title of a product just inserted.
    frame->ViewEndUpdate();
    EXPECT_TRUE(frame->Validator()->Enabled());
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_NE(frame->Validator()->ControlEffect(title), nullptr);
}

TEST_F(GuiFrameProductDetails, NoProductDisablesTheFrameAndItsValidator)
{
    auto frame = NewDetails();
    // An empty ProductID stands for no product. The frame and its validator go off together, and
    // the next valid ID has to bring both back.
    frame->UpdateView({{QStringLiteral("ProductID"), QString()}});
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(frame->Validator()->Enabled());
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(frame->Validator()->Enabled());
}

TEST_F(GuiFrameProductDetails, ANewBindSourceOrDataSetIsFollowed)
{
    auto frame = NewDetails();
    TViewModelProducts other;
    other.Create();
    other.ViewData()->Open();
    other.ViewData()->Append();
    other.ViewData()
        ->FieldByName(QStringLiteral("title"))
        ->SetAsString(QStringLiteral("Mass title"));
    other.ViewData()->FieldByName(QStringLiteral("vendor"))->SetAsString(QStringLiteral("Tillora"));
    other.ViewData()->Post();
    // No UpdateView follows, so the frame has to notice the new data set through the bind source
    // alone.
    FBindSource->SetDataSet(other.ViewData());
    auto *title = qobject_cast<QLineEdit *>(Editor(frame->Grid(), "title"));
    EXPECT_EQ(title->text(), QStringLiteral("Mass title"));
    // Switching back also matters for lifetime: other is declared after the frame and destroyed
    // before it, so the bind source must not be left on its data set.
    FBindSource->SetDataSet(FModel.ViewData());
    EXPECT_EQ(title->text(), QStringLiteral("Canvas bag"));
}

class GuiFrameProductDetailsShowIDs : public GuiFrameProductDetails,
                                      public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as it builds the view model and bind source that NewDetails
        // needs. The settings have to be active before a test creates its frame.
        GuiFrameProductDetails::SetUp();
        std::shared_ptr<TAppSettings> settings = AppSettings();
        FItem = settings->CreateItem();
        FItem->SetConfigName(QStringLiteral("details-test"));
        FItem->SetShowIDs(GetParam());
        // Remembered before the switch so that TearDown can go back to it; it is empty if no
        // configuration was active.
        FOldActive = settings->ConfigName();
        // Events stay off from here until the end of TearDown, which covers the switch to the test
        // item as well as the way back.
        settings->SetDisableEvents(true);
        settings->Activate(FItem->ConfigName());
    }
    void TearDown() override
    {
        std::shared_ptr<TAppSettings> settings = AppSettings();
        // The test item goes first, then the earlier configuration is activated if there was one.
        // Events come back on last, so neither step is announced.
        settings->RemoveItem(FItem);
        if (!FOldActive.isEmpty())
            settings->Activate(FOldActive);
        settings->SetDisableEvents(false);
    }

    // Made by the settings object and given back through RemoveItem; the fixture does not delete
    // it.
    TConfigItem *FItem = nullptr;
    QString FOldActive;
};

TEST_P(GuiFrameProductDetailsShowIDs, TheIDRowIsThereOnlyWithTheFlagReadOnlyAndBlue)
{
    auto frame = NewDetails();
    frame->UpdateView({{QStringLiteral("ProductID"), ProductID}});
    auto *id = qobject_cast<QLineEdit *>(Editor(frame->Grid(), "id"));
    // With the flag off there is no such row, Editor returns null and the cast keeps it null, so
    // presence has to equal the flag. The remaining checks need the editor and are skipped then.
    EXPECT_EQ(id != nullptr, GetParam());
    if (!id)
        return;
    EXPECT_EQ(id->text(), ProductID);
    EXPECT_TRUE(id->isReadOnly());
    EXPECT_EQ(id->palette().color(QPalette::Text), QColor(0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(Flag, GuiFrameProductDetailsShowIDs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &AInfo) {
                             // Names the two runs On and Off in the test output.
                             return std::string(AInfo.param ? "On" : "Off");
                         });

TEST_F(GuiFrameProductDetails, SeoFrameShowsItsRowsLinkedToTheRecord)
{
    TFrameProductMeta frame(nullptr, FBindSource);
    frame.AfterConstruction();
    frame.Show();
    // In a Qt caption a single ampersand marks a shortcut key, so it is doubled here to appear as
    // one. The row captions below use a single one.
    EXPECT_EQ(frame.DisplayName(), QStringLiteral("SEO && Tags"));
    QStringList captions;
    for (TQelVerticalGridRow *row : frame.Grid()->Rows())
        captions << row->Text();
    // Compares the order of the rows as well as their texts.
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Page title"), QStringLiteral("Meta description"),
                           QStringLiteral("URL & handle"), QStringLiteral("Tags")}));
    auto *title = qobject_cast<QLineEdit *>(Editor(frame.Grid(), "seo_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Bag"));
    EXPECT_EQ(title->placeholderText(), QStringLiteral("Page title"));
    auto *handle = qobject_cast<QLineEdit *>(Editor(frame.Grid(), "handle"));
    ASSERT_NE(handle, nullptr);
    handle->setFocus();
    handle->selectAll();
    // The same path as in the details frame: typed text reaches the field without a Post.
    QTest::keyClicks(handle, QStringLiteral("tote"));
    EXPECT_EQ(FModel.ViewData()->FieldByName(QStringLiteral("handle"))->AsString(),
              QStringLiteral("tote"));
    EXPECT_EQ(Editor(frame.Grid(), "seo_description")->height(), 80);
}
// A hidden SEO tab leaves its editors as they were; shown again, it shows the current record.
TEST_F(GuiFrameProductDetails, SeoFrameFollowsTheRecordOnlyWhileShown)
{
    TFrameProductMeta frame(nullptr, FBindSource);
    frame.AfterConstruction();
    frame.Show();
    auto *title = qobject_cast<QLineEdit *>(Editor(frame.Grid(), "seo_title"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->text(), QStringLiteral("Bag"));
    // This is Qt's own hide and not the frame's Hide, so the frame has to react to the visibility
    // of the widget itself.
    frame.hide();
    TQelDataSet *data = FModel.ViewData();
    // Appending makes the new record the current one. A visible frame would move to it; the hidden
    // one has to keep "Bag" even after the Post.
    data->Append();
    data->FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("gid://shopify/Product/2"));
    data->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Tote"));
    data->FieldByName(QStringLiteral("seo_title"))->SetAsString(QStringLiteral("Tote"));
    data->Post();
    EXPECT_EQ(title->text(), QStringLiteral("Bag"));
    // No UpdateView is needed: on being shown, the frame reads the current record by itself.
    frame.show();
    EXPECT_EQ(title->text(), QStringLiteral("Tote"));
}
} // namespace
