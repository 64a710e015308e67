// Code page 936 both ways, as Qt's codec does it on Linux: the Windows build
// converts through the system's code page, and must give the same texts and
// bytes, down to the damaged ones (a tube record cut in a character).
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
} // namespace

TEST(Gbk, DecodesWholeAndDamagedBytesAlikeOnEveryPlatform) {
    struct Case {
        const char* name;
        const char* bytesHex;
        QString text;
    };
    const Case cases[] = {
        {"ASCII", "41422031", QStringLiteral("AB 1")},
        {"whole characters", "d5b3b6c8b9dc", QStringLiteral("粘度管")},
        {"the euro sign, one byte", "80", QStringLiteral("\u20ac")},
        {"a lead byte that ends the bytes waits for its second", "d5b3b6", QStringLiteral("粘")},
        {"a lead byte before a byte that cannot follow it", "b620", QStringLiteral("\uFFFD ")},
        {"0xFF, a private character of the code page", "ff41", QStringLiteral("\uF8F5A")},
        {"a user-defined pair", "aaa1", QStringLiteral("\uE000")},
        {"a pair the code page leaves empty", "a2a0", QStringLiteral("\uE585")},
        {"a lone lead byte", "d5", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromGbk(hex(c.bytesHex)), c.text);
    }
}

TEST(Gbk, EncodesAndNamesWhatTheCodePageLacks) {
    bool ok = false;
    EXPECT_EQ(toGbk(QStringLiteral("粘度 A1"), &ok), hex("d5b3b6c8204131"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(toGbk(QStringLiteral("\u20ac"), &ok), hex("80"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(toGbk(QStringLiteral("\uF8F5"), &ok), hex("ff"));
    EXPECT_TRUE(ok);
    // A character outside the code page: a question mark, and said so.
    EXPECT_EQ(toGbk(QStringLiteral("\u0e01"), &ok), QByteArray("?"));
    EXPECT_FALSE(ok);
    // ...which leaves nothing behind for the next text.
    EXPECT_EQ(toGbk(QStringLiteral("粘"), &ok), hex("d5b3"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(toGbk(QString(), &ok), QByteArray());
    EXPECT_TRUE(ok);
}
