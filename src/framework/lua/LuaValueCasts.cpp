/*
 * Moves values between C++ and the current Lua stack. Each push_luavalue overload leaves exactly
 * one value on top and returns 1, which callers add up as their argument count. Each luavalue_cast
 * overload reads the value at an index into its output and returns whether the value suits the
 * type. Points, sizes, rectangles and colours travel as tables with named fields and can also be
 * read from text, while markup nodes are turned into nested tables and back by recursion. Reads
 * have to leave the stack balanced, since they also run in the middle of table traversals.
 */
#include "framework/lua/LuaValueCasts.h"

#include "framework/markup/QvMLNode.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/util/cast.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace luadetail {

// Truncates toward zero and clamps at both ends, because casting a double outside the target range
// is undefined in C++. The upper test uses 2^63 since the largest int64_t has no exact double. NaN
// gives 0, and -1.9 gives -1.
int64_t toInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

// The clamp in toInt64 comes before the reduction, so 1e300 reads as 4294967295, the low 32 bits
// of the largest int64_t, and -1e300 as 0.
uint32_t toUInt32(double value)
{
    // Reduced modulo 2^32, so -1 reads as 4294967295.
    return static_cast<uint32_t>(static_cast<uint64_t>(toInt64(value)));
}

// Values from 2^63 up to 2^64 are cast directly, as toInt64 would clamp them. Smaller ones go
// through the signed type, so -1 wraps to 18446744073709551615. NaN fails both comparisons and
// ends as 0.
uint64_t toUInt64(double value)
{
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    if (value >= 9223372036854775808.0)
        return static_cast<uint64_t>(value);
    return static_cast<uint64_t>(toInt64(value));
}

} // namespace luadetail

namespace {

/// The text of a string or number without converting the value on the stack in place (which would
/// break a table traversal when the value is a key).
std::string textOf(int index)
{
    if (!g_lua.isString(index))
        return {};
    g_lua.pushValue(index);
    return g_lua.popString();
}

// Leaves the stack as it was, so several calls with the same negative index can be arguments of
// one constructor, in whatever order the compiler evaluates them.
int integerField(int index, const char* key)
{
    g_lua.getField(key, index);
    const int value = g_lua.toInteger(-1);
    g_lua.pop();
    return value;
}

/// Text forms of geometry and colours: a UI variable name reads the variable's value first.
template <typename T> bool castText(int index, T& out)
{
    const std::string text = g_qvUIVars.getQvUIVarSafe(textOf(index));
    return stdext::cast<T>(text, out);
}

// Accepts digits with an optional leading minus: "-12" passes, "1-2" and "+5" do not. A bare "-"
// passes too and is refused later by pushNumberText.
bool isIntegerText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-' ? i != 0 : (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return true;
}

// Asks for exactly one point that is neither first nor last: "1.5" and "-0.5" pass, while "5.",
// ".5", "1.2.3" and "1e5" do not and so reach scripts as text.
bool isNumberText(const std::string& text)
{
    size_t points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (i == 0 || i + 1 == text.size())
                return false;
            ++points;
        } else if (c == '-' ? i != 0 : (c < '0' || c > '9')) {
            return false;
        }
    }
    return points == 1;
}

/// Pushes a markup value that reads whole as a number, keeping values beyond the int range; false,
/// with nothing pushed, for one that does not (a bare "-"), so that it can go to scripts as text.
bool pushNumberText(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    int64_t integer = 0;
    // The whole text must be consumed. For "1.5" the integer parse stops at the point, so the
    // value goes on to the parse as a double. 3000000000 parses here but exceeds an int, so it is
    // pushed as a double.
    if (const auto [end, ec] = std::from_chars(first, last, integer); ec == std::errc() && end == last) {
        if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
            g_lua.pushInteger(static_cast<int>(integer));
        else
            g_lua.pushNumber(static_cast<double>(integer));
        return true;
    }
    // Fractions, and integers too wide even for 64 bits.
    double number = 0;
    if (const auto [end, ec] = std::from_chars(first, last, number); ec == std::errc() && end == last) {
        g_lua.pushNumber(number);
        return true;
    }
    return false;
}

/// Deeper trees are refused: a table that contains itself would otherwise recurse until the native
/// stack overflows.
constexpr int kMaxNodeDepth = 256;

// Declared ahead because pushNodeValue and pushNodeTable call each other, once per level of the
// tree.
bool pushNodeTable(const QvMLNode& node, bool nested, int depth);

/// Pushes the value of a node's child (see pushNodeTable); returns false when that value is nil.
bool pushNodeValue(const QvMLNode& child, int depth)
{
    const std::string raw(child.rawValue());
    // A value takes precedence: when a node has one, its children are not pushed.
    if (!raw.empty()) {
        if (raw == "true" || raw == "false") {
            g_lua.pushBoolean(raw == "true");
            return true;
        }
        if ((isIntegerText(raw) || isNumberText(raw)) && pushNumberText(raw))
            return true;
        // Quoted text reaches scripts without its quotes and escapes.
        std::string text;
        try {
            text = child.value<std::string>();
        } catch (const std::exception&) {
            text = raw;
        }
        g_lua.pushString(text);
        return true;
    }
    // A node at the depth limit yields nil in place of a table, and the nested table above it then
    // leaves it out.
    if (child.hasChildren() && depth < kMaxNodeDepth)
        return pushNodeTable(child, true, depth + 1);
    g_lua.pushNil();
    return false;
}

/// Unique tagged children become fields, the others array items. In a nested table, children without
/// a value take no index, unique children are fields even with an empty tag, and an empty table is nil.
bool pushNodeTable(const QvMLNode& node, bool nested, int depth)
{
    g_lua.newTable();
    int index = 1;
    int stored = 0;
    for (const QvMLNodePtr& child : node.children()) {
        if (!child || child->isNull())
            continue;
        const bool hasValue = pushNodeValue(*child, depth);
        // Of three untagged array items with an empty middle one, a nested table holds the others
        // at 1 and 2. The outermost table stores nil for the empty one and holds them at 1 and 3.
        if (nested && !hasValue) {
            g_lua.pop();
            continue;
        }
        if (child->isUnique() && (nested || child->hasTag()))
            g_lua.setField(std::string(child->tag()));
        else
            g_lua.rawSeti(index++);
        ++stored;
    }
    // The false result makes the enclosing nested table drop this node as well, so a branch
    // without any values vanishes up to the outermost table.
    if (nested && stored == 0) {
        g_lua.pop();
        g_lua.pushNil();
        return false;
    }
    return true;
}

bool readNodeTable(int index, const QvMLNodePtr& node, int depth)
{
    // A table that contains itself is refused at depth 257, and the false result then ends the
    // loops of all the levels above.
    if (!g_lua.isTable(index) || depth > kMaxNodeDepth)
        return false;
    // The copy on top lets the loop use fixed indices whatever index the caller gave. Children are
    // added in the order of next, which Lua leaves unspecified.
    g_lua.pushValue(index);
    g_lua.pushNil();
    bool ok = true;
    while (ok && g_lua.next(-2)) {
        // Number keys become text as well, so the table {"x"} gives one child tagged "1" with the
        // value x. A key that is neither string nor number gives an empty name and a child that is
        // not unique.
        const std::string name = textOf(-2);
        QvMLNodePtr child = QvMLNode::create(name, !name.empty());
        if (g_lua.isTable()) {
            ok = readNodeTable(-1, child, depth + 1);
            child->setTag(name);
            child->setUnique(!name.empty());
        } else if (g_lua.isBoolean()) {
            child->setValue(g_lua.toBoolean() ? "true" : "false");
        } else {
            // A value that is no table, boolean, string or number, such as a function, is stored
            // as empty text.
            child->setValue(textOf(-1));
        }
        node->addChild(child);
        // The key stays for the following next call. After a failure there is no such call, so the
        // key is popped along with the value.
        g_lua.pop(ok ? 1 : 2);
    }
    g_lua.pop();
    return ok;
}

} // namespace

// Push

int push_luavalue(std::nullptr_t)
{
    g_lua.pushNil();
    return 1;
}

int push_luavalue(bool value)
{
    g_lua.pushBoolean(value);
    return 1;
}

int push_luavalue(const char* text)
{
    g_lua.pushCString(text);
    return 1;
}

int push_luavalue(const std::string& text)
{
    g_lua.pushString(text);
    return 1;
}

int push_luavalue(const Point& point)
{
    // Both fields are announced so that the table gets its room at once instead of growing as they
    // are set.
    g_lua.createTable(0, 2);
    g_lua.pushInteger(point.x);
    g_lua.setField("x");
    g_lua.pushInteger(point.y);
    g_lua.setField("y");
    return 1;
}

int push_luavalue(const Size& size)
{
    g_lua.createTable(0, 2);
    g_lua.pushInteger(size.width());
    g_lua.setField("width");
    g_lua.pushInteger(size.height());
    g_lua.setField("height");
    return 1;
}

int push_luavalue(const Rect& rect)
{
    g_lua.createTable(0, 4);
    g_lua.pushInteger(rect.x());
    g_lua.setField("x");
    g_lua.pushInteger(rect.y());
    g_lua.setField("y");
    g_lua.pushInteger(rect.width());
    g_lua.setField("width");
    g_lua.pushInteger(rect.height());
    g_lua.setField("height");
    return 1;
}

int push_luavalue(const Color& color)
{
    g_lua.createTable(0, 4);
    g_lua.pushInteger(color.rByte());
    g_lua.setField("r");
    g_lua.pushInteger(color.gByte());
    g_lua.setField("g");
    g_lua.pushInteger(color.bByte());
    g_lua.setField("b");
    g_lua.pushInteger(color.aByte());
    g_lua.setField("a");
    return 1;
}

int push_luavalue(const QvMLNodePtr& node)
{
    // A null node becomes nil, while a node without children still gives an empty table, because
    // the outermost call is not nested.
    if (node)
        pushNodeTable(*node, false, 0);
    else
        g_lua.pushNil();
    return 1;
}

// Read

bool luavalue_cast(int index, bool& out)
{
    out = g_lua.toBoolean(index);
    return true;
}

bool luavalue_cast(int index, int& out)
{
    out = g_lua.toInteger(index);
    // A zero may be a real zero or a failed conversion, so it counts only if the value is a number
    // or nil. Text such as "abc" is refused.
    return out != 0 || g_lua.isNumber(index) || g_lua.isNil(index);
}

bool luavalue_cast(int index, double& out)
{
    out = g_lua.toNumber(index);
    return out != 0 || g_lua.isNumber(index) || g_lua.isNil(index);
}

bool luavalue_cast(int index, std::string& out)
{
    // Accepts every value: one that is neither string nor number reads as empty text.
    out = textOf(index);
    return true;
}

bool luavalue_cast(int index, std::map<std::string, std::string>& out)
{
    out.clear();
    return luadetail::forEachEntry(index, [&out] {
        // The key is at -2 and the value at -1. Entries with other kinds of key are skipped, and
        // values that have no text form are kept as empty strings.
        if (g_lua.isString(-2))
            out[textOf(-2)] = textOf(-1);
    });
}

bool luavalue_cast(int index, Point& out)
{
    if (g_lua.isTable(index)) {
        out = Point(integerField(index, "x"), integerField(index, "y"));
        return true;
    }
    // isString accepts numbers too, so a number also takes the text route, and the result depends
    // on whether its text can be cast.
    if (g_lua.isString(index))
        return castText(index, out);
    if (g_lua.isNil(index)) {
        out = Point();
        return true;
    }
    return false;
}

bool luavalue_cast(int index, Size& out)
{
    if (g_lua.isTable(index)) {
        out = Size(integerField(index, "width"), integerField(index, "height"));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, out);
    if (g_lua.isNil(index)) {
        out = Size();
        return true;
    }
    return false;
}

bool luavalue_cast(int index, Rect& out)
{
    if (g_lua.isTable(index)) {
        // Reads the same four fields that push_luavalue writes for a rectangle.
        out = Rect(integerField(index, "x"), integerField(index, "y"), integerField(index, "width"),
                   integerField(index, "height"));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, out);
    if (g_lua.isNil(index)) {
        out = Rect();
        return true;
    }
    return false;
}

bool luavalue_cast(int index, Color& out)
{
    if (g_lua.isTable(index)) {
        // Keeps the low 8 bits of each component, so 256 reads as 0 and -1 as 255.
        const auto byte = [index](const char* key) { return static_cast<uint8_t>(integerField(index, key)); };
        out = Color(int(byte("r")), int(byte("g")), int(byte("b")), int(byte("a")));
        return true;
    }
    if (g_lua.isString(index))
        return castText(index, out);
    if (g_lua.isNil(index)) {
        // Nil means white here, whereas points, sizes and rectangles read nil as their
        // default-constructed value.
        out = Color::white;
        return true;
    }
    return false;
}

bool luavalue_cast(int index, QvMLNodePtr& out)
{
    // The root exists before the table is read, so after a false result it may hold part of the
    // tree. Nil is refused like any other value that is not a table.
    out = QvMLNode::create({}, true);
    return readNodeTable(index, out, 0);
}

bool luavalue_cast(int index, LuaObjectPtr& out)
{
    if (LuaObjectPtr object = g_lua.toObject(index)) {
        out = std::move(object);
        return true;
    }
    // toObject gives an empty pointer for nil and for foreign values alike. This test lets nil
    // through as a null object and refuses the rest, leaving the output untouched.
    if (g_lua.isNil(index)) {
        out = nullptr;
        return true;
    }
    return false;
}
