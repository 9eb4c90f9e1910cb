/*
 * Lets scripts run a network protocol of their own: a Protocol manages the connection, an
 * OutputMessage is filled field by field for sending, and an InputMessage is read field by field
 * on receipt. These three can be made from Lua through create, whereas a Connection comes from a
 * Protocol. Messages carry no field names or types at this level, so a script has to read values
 * in the order and with the widths in which the sender wrote them.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Protocol.h"

#include <memory>

namespace luaapi {

namespace {

/// The `create` of a class: takes no arguments (surplus ones are dropped) and makes a shared object,
/// so that it can hand out shared pointers to itself.
template <typename T> std::shared_ptr<T> create()
{
    // T needs a default constructor that can be reached from here. Anything else the object needs
    // is supplied by later calls, such as setBuffer on an InputMessage.
    return std::make_shared<T>();
}

} // namespace

void registerNetwork(LuaInterface& lua)
{
    // Connections reach scripts through `Protocol.getConnection`; the address is unsigned, so an
    // address ending above .127 stays positive for `iptostring`.
    lua.registerClass<Connection>();
    lua.bindClassMemberFunction<Connection>("getIp", &Connection::getIp);

    // `send` and `recv` go through their member pointers, so a derived protocol's overrides run.
    lua.registerClass<Protocol>();
    // A static function, called on the class itself since there is no object yet; the bindings
    // that follow need a Protocol to run on.
    lua.bindClassStaticFunction<Protocol>("create", &create<Protocol>);
    lua.bindClassMemberFunction<Protocol>("connect", &Protocol::connect);
    lua.bindClassMemberFunction<Protocol>("disconnect", &Protocol::disconnect);
    lua.bindClassMemberFunction<Protocol>("isConnected", &Protocol::isConnected);
    lua.bindClassMemberFunction<Protocol>("isConnecting", &Protocol::isConnecting);
    lua.bindClassMemberFunction<Protocol>("getConnection", &Protocol::getConnection);
    lua.bindClassMemberFunction<Protocol>("setConnection", &Protocol::setConnection);
    lua.bindClassMemberFunction<Protocol>("send", &Protocol::send);
    lua.bindClassMemberFunction<Protocol>("recv", &Protocol::recv);
    // Key handling and switching the cipher on are separate calls, so a script decides at which
    // point of the exchange encryption begins. The peer has to switch at the same message, or the
    // two sides no longer understand each other.
    lua.bindClassMemberFunction<Protocol>("setXteaKey", &Protocol::setXteaKey);
    lua.bindClassMemberFunction<Protocol>("getXteaKey", &Protocol::getXteaKey);
    lua.bindClassMemberFunction<Protocol>("generateXteaKey", &Protocol::generateXteaKey);
    lua.bindClassMemberFunction<Protocol>("enableXteaEncryption", &Protocol::enableXteaEncryption);
    lua.bindClassMemberFunction<Protocol>("enableChecksum", &Protocol::enableChecksum);

    // Reads past the end throw "InputMessage eof reached", which the script sees as a Lua error.
    lua.registerClass<InputMessage>();
    lua.bindClassStaticFunction<InputMessage>("create", &create<InputMessage>);
    lua.bindClassMemberFunction<InputMessage>("setBuffer", &InputMessage::setBuffer);
    lua.bindClassMemberFunction<InputMessage>("getBuffer", &InputMessage::getBuffer);
    lua.bindClassMemberFunction<InputMessage>("skipBytes", &InputMessage::skipBytes);
    // The digits give the width in bits, so getU8 to getU64 take 1, 2, 4 and 8 bytes. Reading one
    // field with the wrong width shifts every field after it.
    lua.bindClassMemberFunction<InputMessage>("getU8", &InputMessage::getU8);
    lua.bindClassMemberFunction<InputMessage>("getU16", &InputMessage::getU16);
    lua.bindClassMemberFunction<InputMessage>("getU32", &InputMessage::getU32);
    lua.bindClassMemberFunction<InputMessage>("getU64", &InputMessage::getU64);
    lua.bindClassMemberFunction<InputMessage>("getS8", &InputMessage::getS8);
    lua.bindClassMemberFunction<InputMessage>("getS16", &InputMessage::getS16);
    lua.bindClassMemberFunction<InputMessage>("getS32", &InputMessage::getS32);
    lua.bindClassMemberFunction<InputMessage>("getS64", &InputMessage::getS64);
    lua.bindClassMemberFunction<InputMessage>("getString", &InputMessage::getString);
    // The peek functions cover the same eight integer types as the get functions above. There is
    // no peek for strings, so a script that wants to look ahead has to decide by a number.
    lua.bindClassMemberFunction<InputMessage>("peekU8", &InputMessage::peekU8);
    lua.bindClassMemberFunction<InputMessage>("peekU16", &InputMessage::peekU16);
    lua.bindClassMemberFunction<InputMessage>("peekU32", &InputMessage::peekU32);
    lua.bindClassMemberFunction<InputMessage>("peekU64", &InputMessage::peekU64);
    lua.bindClassMemberFunction<InputMessage>("peekS8", &InputMessage::peekS8);
    lua.bindClassMemberFunction<InputMessage>("peekS16", &InputMessage::peekS16);
    lua.bindClassMemberFunction<InputMessage>("peekS32", &InputMessage::peekS32);
    lua.bindClassMemberFunction<InputMessage>("peekS64", &InputMessage::peekS64);
    lua.bindClassMemberFunction<InputMessage>("getReadSize", &InputMessage::getReadSize);
    lua.bindClassMemberFunction<InputMessage>("getUnreadSize", &InputMessage::getUnreadSize);
    lua.bindClassMemberFunction<InputMessage>("getMessageSize", &InputMessage::getMessageSize);
    lua.bindClassMemberFunction<InputMessage>("eof", &InputMessage::eof);

    lua.registerClass<OutputMessage>();
    lua.bindClassStaticFunction<OutputMessage>("create", &create<OutputMessage>);
    lua.bindClassMemberFunction<OutputMessage>("getBuffer", &OutputMessage::getBuffer);
    lua.bindClassMemberFunction<OutputMessage>("reset", &OutputMessage::reset);
    // Integers are added as unsigned values; no signed counterparts are bound, unlike for
    // InputMessage. A negative number has to be written as its two's complement: -1 in one byte is
    // 255, which a signed 8-bit read gives back as -1.
    lua.bindClassMemberFunction<OutputMessage>("addU8", &OutputMessage::addU8);
    lua.bindClassMemberFunction<OutputMessage>("addU16", &OutputMessage::addU16);
    lua.bindClassMemberFunction<OutputMessage>("addU32", &OutputMessage::addU32);
    lua.bindClassMemberFunction<OutputMessage>("addU64", &OutputMessage::addU64);
    lua.bindClassMemberFunction<OutputMessage>("addString", &OutputMessage::addString);
    lua.bindClassMemberFunction<OutputMessage>("addPaddingBytes", &OutputMessage::addPaddingBytes);
    lua.bindClassMemberFunction<OutputMessage>("encryptRsa", &OutputMessage::encryptRsa);
    lua.bindClassMemberFunction<OutputMessage>("getMessageSize", &OutputMessage::getMessageSize);
    lua.bindClassMemberFunction<OutputMessage>("setMessageSize", &OutputMessage::setMessageSize);
    // Reading and setting the write position lets a script remember a place in the message and
    // return to it later, for instance for a length that is known only after the content is
    // written.
    lua.bindClassMemberFunction<OutputMessage>("getWritePos", &OutputMessage::getWritePos);
    lua.bindClassMemberFunction<OutputMessage>("setWritePos", &OutputMessage::setWritePos);
}

} // namespace luaapi
