/*
 * Drives the about box with real clicks and key presses and checks its texts, how it closes and
 * that it frees itself. The recording platform stands in for the browser, so an opened address
 * shows up as an entry in its calls.
 */
#include "ui/about.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "tests/support/recording_platform_services.h"

namespace turnova {
namespace {

TEST(AboutBox, ShowsProductVersionAndMaker) {
  RecordingPlatformServices platform;
  Tform_about box(platform);
  EXPECT_EQ(box.size(), QSize(548, 213));
  // The comparison is exact, so the two trailing spaces count.
  EXPECT_EQ(box.ProductName->text(), QStringLiteral("Sorvelo Turnova  "));
  EXPECT_EQ(box.Version->text(), QStringLiteral("Versão 3.0"));
  EXPECT_EQ(box.Label1->text(), QStringLiteral("www.example.com/turnova"));
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(box.OKButton->isDefault());
}

TEST(AboutBox, TheWebAddressOpensInTheBrowserAndTheBoxStaysOpen) {
  RecordingPlatformServices platform;
  // The box deletes itself after closing, so it lives on the heap and the QPointer turns null once
  // it is gone.
  QPointer<Tform_about> box = new Tform_about(platform);
  box->show();
  QTest::mouseClick(box->Label1, Qt::LeftButton);
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"url: http://www.example.com/turnova"}));
  EXPECT_TRUE(box->isVisible());

  QTest::mouseClick(box->OKButton, Qt::LeftButton);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(box->result(), QDialog::Accepted);
  // No event loop runs here, so the deferred delete must be delivered by hand. Until then the
  // closed box can still be asked for its result.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
}

TEST(AboutBox, EnterAndEscapeCloseAndFreeIt) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    RecordingPlatformServices platform;
    QPointer<Tform_about> box = new Tform_about(platform);
    box->show();
    // Return reaches the default button, Escape rejects the dialog.
    QTest::keyClick(box.data(), key);
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
  }
}

}  // namespace
}  // namespace turnova
