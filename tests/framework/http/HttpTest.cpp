/*
 * Runs the HTTP service against servers on the loopback interface and checks the Lua events it
 * raises for requests, redirects, timeouts, cancelling, TLS and downloads. A test scripts each
 * answer as pieces of bytes, each with a pause in milliseconds before it, starts operations and
 * then runs the dispatcher until the expected events have reached the Lua list. Event arguments
 * are compared as text: the operation id comes first, and a final event of a request has its error
 * at index 2, empty on success. Operations run side by side, so events are matched by id and not
 * by arrival.
 */
#include "HttpFixture.h"

#include "framework/crypt/Crypt.h"

#include "support/Files.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using Piece = LoopbackHttpServer::Piece;
using Request = LoopbackHttpServer::Request;

namespace {

// The whole answer as a single piece, sent without a pause.
std::vector<Piece> answer(const std::string& bytes)
{
    return {{bytes, 0}};
}

// The bytes are captured by value, because the server calls the handler long after the argument is
// gone.
LoopbackHttpServer::Handler always(const std::string& bytes)
{
    return [bytes](const Request&) { return answer(bytes); };
}

using Fields = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(HttpTest, GetAndPostSendExactlyTheirFieldsAndReportTheBody)
{
    LoopbackHttpServer server(always(LoopbackHttpServer::response(200, "hello")));

    const int getId = m_http.get(server.url("/path?x=1"), 0);
    // Set after the GET was started and before the POSTs. The GET is still expected to carry the
    // default agent, so an operation takes the agent at its start and not when it is sent.
    m_http.setUserAgent("Velmora/1");
    const int postId = m_http.post(server.url("/api"), R"({"a":1})", 0, true);
    const int plainPostId = m_http.post(server.url("/form"), "a=1", 0, false);
    EXPECT_EQ(getId, 1);
    EXPECT_EQ(postId, 2);
    EXPECT_EQ(plainPostId, 3);

    const auto gets = waitFor("onGet");
    const auto posts = waitFor("onPost", 2);
    ASSERT_EQ(gets.size(), 1u);
    // Id, the requested URL, no error, and the body.
    EXPECT_EQ(gets[0].args, (std::vector<std::string>{"1", server.url("/path?x=1"), "", "hello"}));
    ASSERT_EQ(posts.size(), 2u);
    for (const RaisedEvent& post : posts)
        EXPECT_EQ(post.args.at(2), "");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The three requests may arrive in any order. Sorted by target they are "/api", "/form" and
    // "/path?x=1".
    std::sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) { return a.target < b.target; });
    const Request& json = requests[0];
    const Request& form = requests[1];
    const Request& get = requests[2];
    EXPECT_EQ(get.method, "GET");
    // The fields are compared as an ordered list, so an additional, missing or moved header fails
    // the test.
    EXPECT_EQ(get.fields, (Fields{{"Connection", "close"}, {"Host", "127.0.0.1"}, {"User-Agent", "Mozilla/5.0"}}));
    EXPECT_EQ(json.method, "POST");
    EXPECT_EQ(json.body, R"({"a":1})");
    // The JSON flag adds the Content-Type, and {"a":1} is 7 bytes long.
    EXPECT_EQ(json.fields, (Fields{{"Connection", "close"},
                                   {"Host", "127.0.0.1"},
                                   {"User-Agent", "Velmora/1"},
                                   {"Content-Length", "7"},
                                   {"Content-Type", "application/json"}}));
    // Without the flag no Content-Type is sent at all; "a=1" gives a length of 3.
    EXPECT_EQ(
        form.fields,
        (Fields{{"Connection", "close"}, {"Host", "127.0.0.1"}, {"User-Agent", "Velmora/1"}, {"Content-Length", "3"}}));
}

TEST_F(HttpTest, OperationIdsAreSharedAndAnEmptyPostTakesNone)
{
    EXPECT_EQ(m_http.get("http://127.0.0.1", 0), 1);
    // Refused at once with -1 and a log line. No id is used up, so the WebSocket call after it
    // gets 2.
    EXPECT_EQ(m_http.post("http://example.invalid/", "", 0, false), -1);
    // Requests, sockets and downloads draw from one counter.
    EXPECT_EQ(m_http.ws("ws://127.0.0.1", 0), 2);
    EXPECT_EQ(m_http.download("http://127.0.0.1", "x", 0), 3);

    const auto history = g_logger.history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Logger::LogMessage& message) {
        return message.level == Fw::LogError &&
               message.line.ends_with("Invalid post request for http://example.invalid/, empty data, use get instead");
    }));

    // An url with no "/" after the host does not split.
    const auto gets = waitFor("onGet");
    // An invalid URL still takes an id; the error arrives through the usual final event and not
    // through the return value.
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].args.at(2), "Invalid url (http://127.0.0.1)");
    EXPECT_EQ(waitFor("onDownload").at(0).args.at(2), "Invalid url (http://127.0.0.1)");
}

TEST_F(HttpTest, ResponsesEndAsTheirStatusAndFramingSay)
{
    struct Case
    {
        const char* name;
        std::vector<Piece> pieces;
        std::string error;
        std::string body;
    };
    // The explicit length keeps the zero byte and what follows it, which shows that bodies are
    // carried as binary data.
    const std::string nul("a\0b", 3);
    // Any of the successes here, 200, 201 and 204, leaves the error empty, while a 404 drops its
    // body. The chunked and until-close answers come in two pieces 150 ms apart, so the reader has
    // to go on after the first one.
    const std::vector<Case> cases{
        {"no content", answer("HTTP/1.1 204 No Content\r\n\r\n"), "", ""},
        {"empty", answer(LoopbackHttpServer::response(200, "")), "", ""},
        {"created", answer(LoopbackHttpServer::response(201, nul)), "", nul},
        {"not found", answer(LoopbackHttpServer::response(404, "missing")), "Invalid http status code (404)", ""},
        {"chunked",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 0},
          {"6\r\n world\r\n0\r\n\r\n", 150}},
         "",
         "hello world"},
        {"until close", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc", 0}, {"def", 150}}, "", "abcdef"},
        {"cut short", answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), "read error (partial message)", ""},
    };

    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    for (const Case& c : cases) {
        // The handler refers to the case itself. `cases` is declared before `servers` and so
        // outlives them.
        servers.push_back(std::make_unique<LoopbackHttpServer>([&c](const Request&) { return c.pieces; }));
        m_http.get(servers.back()->url("/"), 0);
    }
    const auto gets = waitFor("onGet", cases.size());
    ASSERT_EQ(gets.size(), cases.size());
    for (const RaisedEvent& get : gets) {
        // Ids start at 1 and the requests were started in the order of the cases, so id 1 belongs
        // to index 0.
        const Case& c = cases.at(std::stoi(get.args.at(0)) - 1);
        EXPECT_EQ(get.args.at(2), c.error) << c.name;
        EXPECT_EQ(get.args.at(3), c.body) << c.name;
    }
    // Only the cut-short body has a Content-Length to measure progress against.
    for (const RaisedEvent& progress : named("onGetProgress")) {
        EXPECT_STREQ(cases.at(std::stoi(progress.args.at(0)) - 1).name, "cut short");
        // 3 of the announced 10 bytes arrived before the connection ended.
        EXPECT_EQ(progress.args.at(2), "30");
    }
}

TEST_F(HttpTest, ProgressIsReportedPerWholePercentChange)
{
    const std::string body(400, 'x');
    LoopbackHttpServer server([&body](const Request&) {
        // After the header come four quarters with pauses between them, which would give 25, 50
        // and 75 percent if each is read by itself. How reads fall is up to the network, so the
        // checks below ask only for rising values.
        return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n", 0},
                                  {body.substr(0, 100), 100},
                                  {body.substr(100, 100), 150},
                                  {body.substr(200, 100), 150},
                                  {body.substr(300), 150}};
    });
    m_http.get(server.url("/big"), 0);
    const auto gets = waitFor("onGet");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].args.at(3), body);

    const auto progress = named("onGetProgress");
    ASSERT_FALSE(progress.empty());
    int previous = 0;
    for (const RaisedEvent& report : progress) {
        ASSERT_EQ(report.args.size(), 3u);
        const int percent = std::stoi(report.args[2]);
        EXPECT_GT(percent, previous);
        // Completion is told by the final event, not by a report of 100.
        EXPECT_LT(percent, 100);
        previous = percent;
    }
    // The final event comes after every report.
    EXPECT_EQ(events().back().name, "onGet");
}

TEST_F(HttpTest, RedirectsAreFollowedNineTimesAndNotTen)
{
    // The handler needs the server's own URL for the Location, so the pointer exists first and is
    // captured by reference; it is set by the time a request arrives.
    std::unique_ptr<LoopbackHttpServer> server;
    // "/r/<step>/<last>" redirects to the next step until the last, which answers "done".
    server = std::make_unique<LoopbackHttpServer>([&server](const Request& request) {
        int step = 0, last = 0;
        std::sscanf(request.target.c_str(), "/r/%d/%d", &step, &last);
        // The target carries the whole state: "/r/3/9" leads to "/r/4/9", and "/r/9/9" answers.
        if (step >= last)
            return answer(LoopbackHttpServer::response(200, "done"));
        const std::string next = server->url("/r/" + std::to_string(step + 1) + "/" + std::to_string(last));
        // The status does not matter: a Location is followed even with 200.
        return answer(LoopbackHttpServer::response(step % 2 ? 200 : 302, "", "Location: " + next + "\r\n"));
    });

    const int nine = m_http.get(server->url("/r/0/9"), 0);
    const auto nineDone = waitFor("onGet");
    ASSERT_EQ(nineDone.size(), 1u);
    // The event names the URL first asked for, not the one that finally answered.
    EXPECT_EQ(nineDone[0].args, (std::vector<std::string>{std::to_string(nine), server->url("/r/0/9"), "", "done"}));
    // Steps 0 to 9 make ten requests, joined by nine redirects.
    EXPECT_EQ(server->requests().size(), 10u);

    m_http.get(server->url("/r/0/10"), 0);
    const auto tenDone = waitFor("onGet", 2);
    ASSERT_EQ(tenDone.size(), 2u);
    EXPECT_EQ(tenDone[1].args.at(2), "Too many redirects");
    // Again ten requests, for steps 0 to 9. The redirect in the tenth answer is refused, so step
    // 10 is never asked for.
    EXPECT_EQ(server->requests().size(), 20u);
}

TEST_F(HttpTest, RedirectedPostStaysAPostAndAPathOnlyLocationIsRefused)
{
    std::unique_ptr<LoopbackHttpServer> server;
    server = std::make_unique<LoopbackHttpServer>([&server](const Request& request) {
        // One redirect uses 307 and the other 302, to show that neither turns the POST into a GET.
        if (request.target == "/old")
            return answer(LoopbackHttpServer::response(307, "", "Location: " + server->url("/new") + "\r\n"));
        if (request.target == "/relative")
            return answer(LoopbackHttpServer::response(302, "", "Location: /new\r\n"));
        return answer(LoopbackHttpServer::response(200, "stored"));
    });

    m_http.post(server->url("/old"), "{}", 0, true);
    m_http.post(server->url("/relative"), "{}", 0, true);
    const auto posts = waitFor("onPost", 2);
    ASSERT_EQ(posts.size(), 2u);
    for (const RaisedEvent& post : posts) {
        // Id 1 is the POST to "/old"; the other one got a Location without scheme and host, which
        // cannot be split as a URL.
        if (post.args.at(0) == "1")
            EXPECT_EQ(post.args.at(3), "stored");
        else
            EXPECT_EQ(post.args.at(2), "Invalid url (/new)");
    }

    bool sawNew = false;
    for (const Request& request : server->requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, "{}");
        // Content-Type comes last among the fields, and it too has to survive the redirect.
        EXPECT_EQ(request.fields.back(), (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
        sawNew |= request.target == "/new";
    }
    // Without this the loop could pass on the two original requests alone, saying nothing about
    // the redirected one.
    EXPECT_TRUE(sawNew);
}

TEST_F(HttpTest, TheInactivityDeadlineCoversTheWaitForEachPieceOfBody)
{
    // The header comes at once but the body only after the deadline.
    LoopbackHttpServer late([](const Request&) {
        return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 0}, {"late", 3000}};
    });
    // Each pause is shorter than the deadline, the whole transfer longer.
    LoopbackHttpServer steady([](const Request&) {
        return std::vector<Piece>{
            {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 0}, {"a", 800}, {"b", 800}, {"c", 800}, {"d", 800}};
    });

    // The deadline is in seconds: 1 s runs out well before the body comes at 3 s, even though the
    // header has arrived.
    m_http.get(late.url("/"), 1);
    // Four pauses of 800 ms add up to 3.2 s, beyond the 2 s deadline. The request succeeds because
    // each piece starts the wait anew.
    m_http.get(steady.url("/"), 2);
    const auto gets = waitFor("onGet", 2);
    ASSERT_EQ(gets.size(), 2u);
    for (const RaisedEvent& get : gets) {
        if (get.args.at(0) == "1")
            EXPECT_EQ(get.args.at(2), "timeout");
        else
            EXPECT_EQ(get.args.at(3), "abcd");
    }
}

TEST_F(HttpTest, CancelEndsARunningRequestOnce)
{
    LoopbackHttpServer server([](const Request&) {
        return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 0}, {"slow", 60000}};
    });
    // The 30 s deadline and the 60 s pause are both far longer than the test, so only the
    // cancelling can end this request.
    const int id = m_http.get(server.url("/"), 30);
    // Waits until the server has the request, so that the cancel meets a transfer under way and
    // not one still connecting.
    while (server.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_TRUE(m_http.cancel(id));
    // The dispatcher has not run since the first call, so the final event is still undelivered and
    // a second cancel is accepted as well.
    EXPECT_TRUE(m_http.cancel(id));
    const auto gets = waitFor("onGet");
    // Goes on polling after the first event, so that a second one from the other cancel would be
    // counted.
    settle();
    ASSERT_EQ(named("onGet").size(), 1u);
    EXPECT_EQ(gets[0].args.at(2), "canceled");
    EXPECT_EQ(gets[0].args.at(3), "");
}

TEST_F(HttpTest, ARefusedConnectionIsReported)
{
    std::string refusedUrl;
    {
        // Lives just long enough to obtain a port. After the block nothing listens there, and the
        // connection is refused.
        LoopbackHttpServer gone(always(""));
        refusedUrl = gone.url("/");
    }
    m_http.get(refusedUrl, 0);
    const auto gets = waitFor("onGet");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].args.at(2), "connection error (Connection refused)");
}

TEST_F(HttpTest, HttpsVerifiesTheChainAndTheHostName)
{
    struct Case
    {
        const char* name;
        TlsIdentity identity;
        bool byName; ///< connect to "localhost" rather than 127.0.0.1
        bool accepted;
    };
    // The first certificates() call creates the authority and makes it trusted, which has to
    // happen before the requests start. Both the issuer and the name count: a certificate from the
    // authority for another host is refused too.
    const std::vector<Case> cases{
        {"trusted, by address", certificates().localhost(), false, true},
        {"trusted, by name", certificates().localhost(), true, true},
        {"another host's, by address", certificates().otherHost(), false, false},
        {"another host's, by name", certificates().otherHost(), true, false},
        {"self-signed", certificates().selfSigned(), false, false},
    };

    // A server reached by name has to listen on the address that name resolves to, which need not
    // be 127.0.0.1.
    const std::string localhost = firstResolvedAddress("localhost");
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    for (const Case& c : cases) {
        servers.push_back(std::make_unique<LoopbackHttpServer>(always(LoopbackHttpServer::response(200, "secret")),
                                                               c.identity, c.byName ? localhost : "127.0.0.1"));
        // An empty host keeps the numeric address in the URL, so the certificate is checked
        // against an address instead of a name.
        m_http.get(servers.back()->url("/", c.byName ? "localhost" : ""), 0);
    }
    const auto gets = waitFor("onGet", cases.size());
    ASSERT_EQ(gets.size(), cases.size());
    for (const RaisedEvent& get : gets) {
        const Case& c = cases.at(std::stoi(get.args.at(0)) - 1);
        if (c.accepted) {
            EXPECT_EQ(get.args.at(2), "") << c.name;
            EXPECT_EQ(get.args.at(3), "secret") << c.name;
        } else {
            EXPECT_TRUE(get.args.at(2).starts_with("HTTPS handshake error (")) << c.name << ": " << get.args.at(2);
            // Makes sure the handshake failed over the certificate and not for some other reason.
            EXPECT_NE(get.args.at(2).find("certificate verify failed"), std::string::npos) << get.args.at(2);
            EXPECT_EQ(get.args.at(3), "") << c.name;
        }
    }
    // Refused servers never saw a request.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(servers[i]->requests().size(), cases[i].accepted ? 1u : 0u) << cases[i].name;
}

TEST_F(HttpTest, DownloadsWaitInMemoryUntilSavedInsideTheWriteDirectory)
{
    // 4 + 1 + 8 bytes; the length is given because the text contains a zero byte.
    const std::string body("file\0contents", 13);
    LoopbackHttpServer server([&body](const Request& request) {
        return answer(request.target == "/missing" ? LoopbackHttpServer::response(404, "")
                                                   : LoopbackHttpServer::response(200, body));
    });

    m_http.download(server.url("/file"), "/saved.bin", 0);
    m_http.download(server.url("/file"), "../escape.bin", 0);
    m_http.download(server.url("/missing"), "missing.bin", 0);
    const auto downloads = waitFor("onDownload", 3);
    ASSERT_EQ(downloads.size(), 3u);
    // The downloads may finish in any order, so each one is recognised by its id, 1 to 3 as
    // started.
    for (const RaisedEvent& download : downloads) {
        const int id = std::stoi(download.args.at(0));
        if (id == 3) {
            EXPECT_EQ(download.args.at(2), "Invalid http status code (404)");
            // A failed download has "0" where the checksum would be.
            EXPECT_EQ(download.args.at(4), "0");
        } else {
            EXPECT_EQ(download.args.at(2), "");
            // The path comes back exactly as given, even one that leads out of the directory. It
            // is refused at saving, not at downloading.
            EXPECT_EQ(download.args.at(3), id == 1 ? "/saved.bin" : "../escape.bin");
            EXPECT_EQ(download.args.at(4), g_crypt.crc32(body));
        }
    }

    // With or without the leading "/", the same entry; saved once.
    EXPECT_TRUE(m_http.saveFile("saved.bin"));
    EXPECT_EQ(readFile(m_writeDir.path() / "saved.bin"), body);
    // Saving takes the entry out of memory, so a second attempt finds nothing, under either
    // spelling.
    EXPECT_FALSE(m_http.saveFile("/saved.bin"));

    EXPECT_FALSE(m_http.saveFile("../escape.bin"));
    // The parent directory is where "../" would have put the file.
    EXPECT_FALSE(std::filesystem::exists(m_writeDir.path().parent_path() / "escape.bin"));
    // The 404 left nothing to save, and no empty file may appear in its place.
    EXPECT_FALSE(m_http.saveFile("missing.bin"));
    EXPECT_FALSE(std::filesystem::exists(m_writeDir.path() / "missing.bin"));
}

TEST_F(HttpTest, DownloadProgressCarriesARate)
{
    LoopbackHttpServer server([](const Request&) {
        // Half of the body travels with the header, so the first report is 2 of 4 bytes, or 50
        // percent.
        return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab", 0}, {"cd", 150}};
    });
    m_http.download(server.url("/"), "a", 0);
    waitFor("onDownload");
    const auto progress = named("onDownloadProgress");
    ASSERT_FALSE(progress.empty());
    // The fourth argument is the rate. Only its presence is checked, since its value depends on
    // timing.
    EXPECT_EQ(progress[0].args.size(), 4u);
    EXPECT_EQ(progress[0].args.at(2), "50");
}

TEST_F(HttpTest, TerminateWithWorkInFlightEndsPromptly)
{
    LoopbackHttpServer slow([](const Request&) {
        return std::vector<Piece>{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 0}, {"slow", 60000}};
    });
    LoopbackWebsocketServer echo(LoopbackWebsocketServer::Mode::Echo);
    m_http.get(slow.url("/"), 30);
    const int socketId = m_http.ws(echo.url("/"), 30);
    // Both operations must be under way before the end: the socket open and the request received
    // by its server.
    waitFor("onWsOpen");
    while (slow.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const auto start = std::chrono::steady_clock::now();
    m_http.terminate();
    // Ending twice is allowed, which the fixture relies on as well when it ends the service after
    // this test.
    m_http.terminate();
    // Far below the 30 s deadlines and the 60 s pause, so terminate cannot have waited for either
    // of them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Calls after the end are accepted and go nowhere.
    m_http.get(slow.url("/"), 0);
    settle();
    const auto closes = named("onWsClose");
    // The open socket reports its close exactly once, while the running GET and the one started
    // afterwards raise no final event.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args, (std::vector<std::string>{std::to_string(socketId), ""}));
    EXPECT_TRUE(named("onGet").empty());
    EXPECT_TRUE(named("onWsError").empty());
}
