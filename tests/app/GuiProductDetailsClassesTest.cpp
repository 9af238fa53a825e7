/*
 * Creates product frames from their class names and checks that the right type comes out. One
 * suite asks for each tab by name through TFrameBase; the other creates the two record editors
 * both through the class registry with a data source and through the frame lookup without one.
 * RegisterProductDetailsClasses has to run before a lookup, so each test calls it itself.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "Frame.Base.h"
#include "Frame.Bind.h"
#include "ProductDetails.Classes.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.ClassRegistry.h"

namespace {
class GuiProductDetailsClasses : public ::testing::TestWithParam<const char *>
{
};

// The products list creates its tabs by these names.
TEST_P(GuiProductDetailsClasses, AFrameIsCreatedByItsClassName)
{
    // Called for each case, so repeated registration has to be harmless.
    RegisterProductDetailsClasses();
    const QString name = QString::fromLatin1(GetParam());
    const TFrameClass found = TFrameBase::GetFrameViewClass(name);
    // Stops here if the name was not found, before Create is called on it.
    ASSERT_TRUE(found);
    std::unique_ptr<TFrameBase> frame(found.Create());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ClassName(), name);
    EXPECT_FALSE(frame->DisplayName().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tabs, GuiProductDetailsClasses,
                         ::testing::Values("TFrameProductDetails", "TFrameProductOptions",
                                           "TFrameProductCollections", "TFrameProductMedia",
                                           "TFrameProductMeta"),
                         [](const ::testing::TestParamInfo<const char *> &AInfo) {
                             return std::string(AInfo.param);
                         });
class GuiProductDetailsBindClasses : public ::testing::TestWithParam<const char *>
{
};

// The record editors bind to the list's details source given at creation, or set right after.
TEST_P(GuiProductDetailsBindClasses, ARecordEditorTakesItsBindSource)
{
    RegisterProductDetailsClasses();
    const QString name = QString::fromLatin1(GetParam());
    // Declared before the frames, so it is destroyed after them.
    TQelDataSetModel source(nullptr);
    std::unique_ptr<TFrameBind> created(
        qel::TClassRegistry::Instance().CreateAs<TFrameBind>(name, &source));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->BindSourceDB(), &source);
    // The source is passed as a creation argument, yet must not become the frame's parent; the
    // unique_ptr owns the frame.
    EXPECT_EQ(created->parent(), nullptr);

    QWidget page;
    // This frame belongs to page, so it needs no unique_ptr.
    TFrameBase *owned = TFrameBase::GetFrameViewClass(name).Create(&page);
    auto *bound = qobject_cast<TFrameBind *>(owned);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->parentWidget(), &page);
    EXPECT_EQ(bound->BindSourceDB(), nullptr);
    bound->SetBindSourceDB(&source);
    EXPECT_EQ(bound->BindSourceDB(), &source);
}

INSTANTIATE_TEST_SUITE_P(RecordEditors, GuiProductDetailsBindClasses,
                         ::testing::Values("TFrameProductDetails", "TFrameProductMeta"),
                         [](const ::testing::TestParamInfo<const char *> &AInfo) {
                             return std::string(AInfo.param);
                         });
} // namespace
