/*
 * Forward-declares the networking classes and names their shared pointers, so that headers can
 * refer to them without including each other.
 */
#pragma once

#include <memory>

class Connection;
class InputMessage;
class OutputMessage;
class Protocol;
class Server;

using ConnectionPtr = std::shared_ptr<Connection>;
using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
using ProtocolPtr = std::shared_ptr<Protocol>;
using ServerPtr = std::shared_ptr<Server>;
