#include <gtest/gtest.h>

#include <QPointer>

#include "Frame.Base.h"
#include "ProductDetails.Classes.h"

namespace
{
class GuiProductDetailsClasses : public ::testing::TestWithParam<const char *>
{
};

// The products list creates its tabs by these names.
TEST_P(GuiProductDetailsClasses, AFrameIsCreatedByItsClassName)
{
    RegisterProductDetailsClasses();
    const QString name = QString::fromLatin1(GetParam());
    const TFrameClass found = TFrameBase::GetFrameViewClass(name);
    ASSERT_TRUE(found);
    std::unique_ptr<TFrameBase> frame(found.Create());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ClassName(), name);
    EXPECT_FALSE(frame->DisplayName().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tabs, GuiProductDetailsClasses,
                         ::testing::Values("TFrameProductOptions", "TFrameProductCollections",
                                           "TFrameProductMedia"),
                         [](const ::testing::TestParamInfo<const char *> &AInfo) {
                             return std::string(AInfo.param);
                         });
} // namespace
