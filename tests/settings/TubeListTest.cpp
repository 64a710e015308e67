/*
 * Checks the tube list as eight-byte file records, as the texts shown to the user, and through the
 * lookups that connect the two. Bytes go in through fromBytes, storeBlankTime and retainOnly edit
 * the list, and toBytes gives back what is compared with the expected hex. A record holds at most
 * three bytes of code page text and a zero, then a little-endian single, so longer texts are cut,
 * and several tests follow the name a cut text has afterwards. Pseudo-random input then covers
 * what the written cases do not.
 */
#include "core/settings/TubeList.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <bit>
#include <cmath>

namespace {

QByteArray hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

std::vector<float> blankTimes(const TubeList& list) {
    std::vector<float> times;
    for (const TubeRecord& record : list.records())
        times.push_back(record.fBlankTime);
    return times;
}

// "粘" is d5b3 in the code page and takes two of the three text bytes; "A1b" takes all three and
// still has its zero. 100.0 is 0x42c80000, stored from the low byte up as 0000c842. The empty text
// is a tube like the others and gets a record of its own, here eight zero bytes.
TEST(TubeList, RecordsAreEightBytesOfTextAndLittleEndianSingle) {
    TubeList list;
    list.storeBlankTime("12", 100.0f);
    list.storeBlankTime(QStringLiteral("粘"), 55.5f);
    list.storeBlankTime("", 0.0f);
    list.storeBlankTime("A1b", -1.25f);
    const QByteArray expected = hex("31320000 0000c842"
                                    "d5b30000 00005e42"
                                    "00000000 00000000"
                                    "41316200 0000a0bf");
    EXPECT_EQ(list.toBytes().toHex(), expected.toHex());

    const TubeList back = TubeList::fromBytes(expected);
    EXPECT_EQ(back.texts(), QStringList({"12", QStringLiteral("粘"), "", "A1b"}));
    EXPECT_EQ(blankTimes(back), blankTimes(list));
    EXPECT_EQ(TubeList().toBytes(), QByteArray());
}

TEST(TubeList, StoreUpdatesKnownTubeInPlaceAndAppendsNewOnes) {
    TubeList list;
    list.storeBlankTime("1", 10.0f);
    list.storeBlankTime("2", 20.0f);
    list.storeBlankTime("3", 30.0f);
    list.storeBlankTime("2", 22.5f);
    EXPECT_EQ(list.texts(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(blankTimes(list), std::vector<float>({10.0f, 22.5f, 30.0f}));

    // Case matters, and the whole text is compared.
    list.storeBlankTime("a", 1.0f);
    list.storeBlankTime("A", 2.0f);
    ASSERT_NE(list.find("a"), nullptr);
    EXPECT_EQ(list.find("a")->fBlankTime, 1.0f);
    EXPECT_EQ(list.find("A")->fBlankTime, 2.0f);
    EXPECT_EQ(list.find("12"), nullptr);
    EXPECT_EQ(list.find(""), nullptr);
}

// The record holds "A12", so looking for "A12B" finds nothing, and storing it again appends a
// second record instead of updating the first. A caller that wants the record back must ask by the
// text the list shows.
TEST(TubeList, LongTextKeepsItsFirstThreeBytesAndIsNotFoundAgain) {
    TubeList list;
    list.storeBlankTime("A12B", 5.0f);
    EXPECT_EQ(list.toBytes(), hex("41313200 0000a040"));
    EXPECT_EQ(list.find("A12B"), nullptr);
    ASSERT_NE(list.find("A12"), nullptr);
    list.storeBlankTime("A12B", 6.0f);
    EXPECT_EQ(list.size(), 2);
}

// A file can hold one tube several times, here "7" with 1 and 3 around "8" with 2. A lookup
// answers with the first, but retainOnly goes by text, so it cannot keep one "7" and drop the
// other.
TEST(TubeList, EqualRecordsFindTheFirstAndAreKeptOrDroppedTogether) {
    const TubeList loaded = TubeList::fromBytes(hex("37000000 0000803f"
                                                                "38000000 00000040"
                                                                "37000000 00004040"));
    ASSERT_NE(loaded.find("7"), nullptr);
    EXPECT_EQ(loaded.find("7"), &loaded.records()[0]);

    TubeList keep = loaded;
    keep.retainOnly({"7"});
    EXPECT_EQ(blankTimes(keep), std::vector<float>({1.0f, 3.0f}));

    TubeList drop = loaded;
    drop.retainOnly({"8", "9"});
    EXPECT_EQ(blankTimes(drop), std::vector<float>({2.0f}));

    TubeList all = loaded;
    all.retainOnly(all.texts());
    EXPECT_EQ(all.toBytes(), loaded.toBytes());
    all.retainOnly({});
    EXPECT_EQ(all.size(), 0);
}

// "粘度管" cut to three bytes leaves half of "度": the record shows a
// replacement character, and the shown text still names it, and only it.
TEST(TubeList, CutCharacterIsShownAndSurvivesTheRoundTripThroughTexts) {
    TubeList list;
    list.storeBlankTime(QStringLiteral("粘度管"), 9.0f);
    list.storeBlankTime(QStringLiteral("粘"), 8.0f);
    // Of the bytes d5b3 b6c8 only three fit, so b6 has lost its second byte and is later shown as
    // U+FFFD.
    EXPECT_EQ(list.toBytes(), hex("d5b3b600 00001041"
                                  "d5b30000 00000041"));
    const QStringList texts = list.texts();
    EXPECT_EQ(texts, QStringList({QStringLiteral("粘\uFFFD"), QStringLiteral("粘")}));

    ASSERT_NE(list.find(texts[0]), nullptr);
    EXPECT_EQ(list.find(texts[0])->fBlankTime, 9.0f);
    EXPECT_EQ(list.find(QStringLiteral("粘"))->fBlankTime, 8.0f);

    TubeList same = list;
    same.retainOnly(texts);
    EXPECT_EQ(same.toBytes(), list.toBytes());
    // Both records begin with d5b3, so a comparison by leading bytes would wrongly keep the cut
    // one as well.
    TubeList genuine = list;
    genuine.retainOnly({QStringLiteral("粘")});
    EXPECT_EQ(blankTimes(genuine), std::vector<float>({8.0f}));
    TubeList cut = list;
    cut.retainOnly({texts[0]});
    EXPECT_EQ(blankTimes(cut), std::vector<float>({9.0f}));

    // The replacement character is no question mark: a tube "?" is another tube.
    TubeList lone = TubeList::fromBytes(hex("3f000000 0000803f d5"));
    const QStringList loneTexts = lone.texts();
    EXPECT_EQ(loneTexts, QStringList({"?", QStringLiteral("\uFFFD")}));
    EXPECT_EQ(lone.find(loneTexts[1]), &lone.records()[1]);
    lone.retainOnly({loneTexts[1]});
    EXPECT_EQ(lone.texts(), QStringList({QStringLiteral("\uFFFD")}));
}

// One damaged file and what must come of it. The entries of texts and blankTimes run in parallel,
// one to a record, and rewrittenHex is made of whole eight-byte records, with zeros for whatever
// was missing or not taken over.
struct DamagedCase {
    const char* name;
    const char* fileHex;
    QStringList texts;
    std::vector<float> blankTimes;
    const char* rewrittenHex;
};

TEST(TubeList, DamagedFilesLoadWhatTheyHoldAndAreWrittenBackWhole) {
    const DamagedCase cases[] = {
        {"empty file", "", {}, {}, ""},
        {"one byte left over",
         "31320000 0000c842 37",
         {"12", "7"},
         {100.0f, 0.0f},
         "31320000 0000c842 37000000 00000000"},
        {"blank time cut short",
         "31320000 0000c842 41420000 00c8",
         {"12", "AB"},
         {100.0f, 0.0f},
         "31320000 0000c842 41420000 00000000"},
        {"text cut short", "4142", {"AB"}, {0.0f}, "41420000 00000000"},
        {"no terminator", "41424344 0000803f", {"ABC"}, {1.0f}, "41424300 0000803f"},
        {"bytes after the terminator", "31005859 0000803f", {"1"}, {1.0f}, "31000000 0000803f"},
        {"fragment ends in a lead byte",
         "d5",
         {QStringLiteral("\uFFFD")},
         {0.0f},
         "d5000000 00000000"},
        {"no terminator, two characters",
         "d5b3b6c8 00000040",
         {QStringLiteral("粘\uFFFD")},
         {2.0f},
         "d5b3b600 00000040"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TubeList list = TubeList::fromBytes(hex(c.fileHex));
        EXPECT_EQ(list.texts(), c.texts);
        // A blank time that is cut short counts as 0: the bytes 00c8 are dropped, not filled up
        // with zeros, which would give a tiny number other than 0.
        EXPECT_EQ(blankTimes(list), c.blankTimes);
        EXPECT_EQ(list.toBytes().toHex(), hex(c.rewrittenHex).toHex());
    }
}

TEST(TubeList, BlankTimeBitsAreCarriedUnchanged) {
    // Whatever a file holds there (not-a-number, infinity) goes back as it came.
    const QByteArray bytes = hex("31000000 ffffff7f 32000000 0000807f");
    const TubeList list = TubeList::fromBytes(bytes);
    // Not-a-number is unequal even to itself, so the value is tested only for its kind and the
    // bytes are compared below.
    EXPECT_TRUE(std::isnan(list.records()[0].fBlankTime));
    EXPECT_EQ(list.toBytes(), bytes);
}

TEST(TubeList, ArbitraryBytesNeverBreakTheList) {
    QRandomGenerator random(20240611);
    for (int length = 0; length <= 96; ++length) {
        QByteArray bytes(length, '\0');
        for (char& b : bytes)
            b = char(random.bounded(256));
        const TubeList list = TubeList::fromBytes(bytes);
        // A record that is only begun counts as one: 8 bytes give 1 record, 9 bytes give (9 + 7) /
        // 8 = 2.
        ASSERT_EQ(list.size(), (length + 7) / 8);
        const QStringList texts = list.texts();
        const QByteArray written = list.toBytes();
        ASSERT_EQ(written.size(), 8 * list.size());
        // Written records read back the same, and Texts names each of them.
        EXPECT_EQ(TubeList::fromBytes(written).toBytes(), written);
        TubeList retained = list;
        retained.retainOnly(texts);
        EXPECT_EQ(retained.toBytes(), written) << bytes.toHex().constData();
        for (const QString& text : texts)
            EXPECT_NE(list.find(text), nullptr) << bytes.toHex().constData();
    }
}

// Lookups go through tables kept beside the records. Through any edits they
// must answer as a walk through the list does: Find gives the first record
// shown as the text, StoreBlankTime updates that record or appends one, and
// RetainOnly keeps exactly the records shown as one of the texts, in order.
TEST(TubeList, LookupsAgreeWithAWalkThroughTheListThroughEveryEdit) {
    // Few byte values, so that texts repeat, with lead bytes that cut characters.
    const char alphabet[] = {'1', '7', 'A', 'a', '\xd5', '\xb3', '\xb6', '\x80', '\xff', '\0'};
    const QStringList probes = {"",
                                "1",
                                "7",
                                "a",
                                "A",
                                "17",
                                "A1",
                                "?",
                                "A12B",
                                QStringLiteral("粘"),
                                QStringLiteral("粘1"),
                                QStringLiteral("\uFFFD"),
                                QStringLiteral("1\uFFFD"),
                                QStringLiteral("€")};
    struct Entry {
        QString text;
        float blankTime;
    };
    const auto firstShownAs = [](const std::vector<Entry>& model, const QString& text) {
        const auto it = std::find_if(model.begin(), model.end(),
                                     [&](const Entry& e) { return e.text == text; });
        return it == model.end() ? -1 : int(it - model.begin());
    };

    QRandomGenerator random(20240612);
    for (int round = 0; round < 60; ++round) {
        // Up to 13 whole records and perhaps one byte more, which becomes a record of its own.
        QByteArray bytes(int(random.bounded(0, 14)) * 8 + int(random.bounded(0, 2)), '\0');
        for (char& b : bytes)
            b = alphabet[random.bounded(int(sizeof alphabet))];
        TubeList list = TubeList::fromBytes(bytes);
        // The model starts from the list's own decoding, so this test judges lookups and edits,
        // not how bytes become text.
        std::vector<Entry> model;
        for (const TubeRecord& record : list.records())
            model.push_back({TubeList::textOf(record), record.fBlankTime});

        for (int step = 0; step < 12; ++step) {
            const QStringList shown = list.texts();
            // About half the picks name a tube in the list, so that updates and removals do hit;
            // the probes bring in texts that are absent or too long.
            const auto pick = [&] {
                return !shown.isEmpty() && random.bounded(2)
                           ? shown[random.bounded(shown.size())]
                           : probes[random.bounded(probes.size())];
            };
            if (random.bounded(3) > 0) {
                const QString text = pick();
                // A step is below 12, so each store in the test has a time of its own (round 3,
                // step 7 gives 307), and an update of the wrong record shows.
                const float time = float(round * 100 + step);
                list.storeBlankTime(text, time);
                if (const int at = firstShownAs(model, text); at >= 0) {
                    model[std::size_t(at)].blankTime = time;
                } else {
                    // A new text may be cut on storing, so a list of one supplies the text it will
                    // be shown as: "A12B" enters the model as "A12". Storing "A12B" again then
                    // finds no match and appends, as the list must do too.
                    TubeList one;
                    one.storeBlankTime(text, time);
                    model.push_back({one.texts().first(), time});
                }
            } else {
                QStringList kept;
                for (int n = int(random.bounded(0, 4)); n > 0; --n)
                    kept.append(pick());
                list.retainOnly(kept);
                std::erase_if(model, [&](const Entry& e) { return !kept.contains(e.text); });
            }

            const std::string state = list.toBytes().toHex(' ').toStdString();
            ASSERT_EQ(list.size(), int(model.size())) << state;
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(TubeList::textOf(list.records()[i]), model[i].text) << state;
                // Bits are compared because the random bytes can form a not-a-number, which would
                // fail a comparison as floats.
                ASSERT_EQ(std::bit_cast<quint32>(list.records()[i].fBlankTime),
                          std::bit_cast<quint32>(model[i].blankTime))
                    << state;
            }
            for (const QStringList& texts : {probes, list.texts()}) {
                for (const QString& text : texts) {
                    const int at = firstShownAs(model, text);
                    // The address must be that of the first match, since an equal text further on
                    // would be the wrong record.
                    EXPECT_EQ(list.find(text), at < 0 ? nullptr : &list.records()[std::size_t(at)])
                        << state << " " << text.toStdString();
                }
            }
        }
    }
}

} // namespace

// "A" goes in before "a" but "b" before "B", so breaking ties by case would turn one of the pairs
// round. By Unicode value 中 (4E2D) would come before 粘 (7C98), the reverse of the order expected
// here.
TEST(TubeList, DialogsListTubesByCodePageBytesAndLettersWithoutCase) {
    TubeList tubes;
    for (const char* text : {"b", "中", "A", "12", "粘", "a", "B", "1"})
        tubes.storeBlankTime(QString::fromUtf8(text), 0.0f);
    // Equal keys keep their list order; 粘 (D5B3) comes before 中 (D6D0).
    EXPECT_EQ(tubes.sortedTexts(), QStringList({"1", "12", "A", "a", "b", "B", "粘", "中"}));
}
