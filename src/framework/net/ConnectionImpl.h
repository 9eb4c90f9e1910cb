#pragma once

// Private to the net area: the Asio side of a connection, shared by the connection and the server
// that accepts into it.

#include "framework/net/Connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <vector>

namespace netdetail {

/// The one I/O service of every connection and server; only `Connection::poll` runs it.
boost::asio::io_context& ioService();

using OutputBuffer = std::shared_ptr<std::vector<uint8_t>>;

} // namespace netdetail

struct Connection::Impl
{
    explicit Impl(boost::asio::io_context& io)
        : readTimer(io), writeTimer(io), delayedWriteTimer(io), resolver(io), socket(io)
    {}

    boost::asio::steady_timer readTimer;         ///< guards resolve, connect and every read
    boost::asio::steady_timer writeTimer;        ///< guards every write
    boost::asio::steady_timer delayedWriteTimer; ///< zero delay: flushes the output of one turn
    boost::asio::ip::tcp::resolver resolver;
    boost::asio::ip::tcp::socket socket;
    boost::asio::ip::tcp::resolver::results_type endpoints; ///< every resolved address, tried in turn
    netdetail::OutputBuffer outputBuffer;                   ///< bytes queued since the last flush; null when none
    std::vector<uint8_t> inputBuffer;                       ///< receives each read; reused
};
