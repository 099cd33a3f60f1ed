#include "ui/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace turnova {
namespace {

// The icon comes from the SVG compiled into the program: at every size a desktop asks for, the
// record's lime label sits in the middle of a transparent square.
TEST(ProgramIconTest, IsTheCompiledInRecordAtEverySize) {
  const QIcon icon = program_icon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 48, 256}) {
    SCOPED_TRACE(size);
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // The label, a little right of the spindle hole (the record's centre is at 120/256, 132/256).
    const QColor label = image.pixelColor(size * 135 / 256, size * 132 / 256);
    EXPECT_LT(label.red(), 60);
    EXPECT_GT(label.green(), 200);
    EXPECT_LT(label.blue(), 60);
    EXPECT_EQ(image.pixelColor(0, size - 1).alpha(), 0);
  }
}

}  // namespace
}  // namespace turnova
