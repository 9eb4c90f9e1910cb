/*
 * Checks that a text reads back whatever was assigned or borrowed, the empty string included, and
 * that copying a borrowed text takes the characters along instead of the pointer. It ends with a
 * text being assigned parts of its own storage.
 */
#include "framework/markup/QvMLText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(QvMLTextTest, KeepsShortLongAndBorrowedTexts)
{
    const std::string longText(40, 'x');
    // The braced list lives until the loop ends, so each borrowed view still has its characters
    // when it is compared.
    for (const std::string& text :
         {std::string(), std::string("id"), std::string(15, 'a'), std::string(16, 'b'), longText}) {
        QvMLText owned;
        owned.assign(text);
        EXPECT_EQ(owned.view(), text);
        EXPECT_EQ(owned.empty(), text.empty());
        QvMLText borrowed;
        borrowed.borrow(text);
        EXPECT_EQ(borrowed.view(), text);
    }
}

TEST(QvMLTextTest, CopiesOwnTheirTextAndPartsOfItselfCanBeAssigned)
{
    std::string buffer(30, 'q');
    QvMLText borrowed;
    borrowed.borrow(buffer);
    const QvMLText copy = borrowed;
    QvMLText assigned;
    assigned = borrowed;
    buffer.assign(30, 'z');
    EXPECT_EQ(copy.view(), std::string(30, 'q'));
    EXPECT_EQ(assigned.view(), std::string(30, 'q'));

    // From the heap into place, within the heap, and within the place itself.
    QvMLText text;
    text.assign("0123456789abcdefghijklmnop");
    text.assign(text.view().substr(2));
    EXPECT_EQ(text.view(), "23456789abcdefghijklmnop");
    // Index 10 is 'c': the digits 2 to 9 fill places 0 to 7, then come a and b.
    text.assign(text.view().substr(10, 5));
    EXPECT_EQ(text.view(), "cdefg");
    text.assign(text.view().substr(1));
    EXPECT_EQ(text.view(), "defg");
    text = text;
    EXPECT_EQ(text.view(), "defg");
}

} // namespace
