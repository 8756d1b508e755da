// The uploader's jobs in process, against the local test service (plain http and TLS, with a
// small proxy), and the built program once; INI files read back with Python's configparser.
#include "companions/zklsub/uploader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "companions/zklsub/uploader_window.h"
#include "platform/net/net_module.h"
#include "platform/net/tests/support/local_server.h"
#include "platform/win/child_process.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/system_metrics.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/window.h"
#include "wrapper/companion_channel.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace fs = std::filesystem;

namespace {

// The tests call the uploader's parsing, upload, menu, run and hand-off functions in process, and
// the last upload test starts the built program itself. A fixture gives each of its tests a fresh
// INI file, an empty folder and a recorder for message boxes, which stands in for the user.
// Network tests start a local service from the script named here, steer it through files in its
// output folder and read back the requests it stored. Hand-off tests put a thread at the other end
// of a channel, so what that thread heard may be read only after it is joined.
const std::string kServer = std::string(ZKLSUB_TEST_DIR) + "/servers/upload_server.py";

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test. The empty braces are the end-of-stream iterator.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the text is flushed and the file closed when the statement ends. A
// service or program started next sees the whole content. Earlier content is replaced.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs the command through the shell and returns all it printed. Errors are merged into the
// output, so a Python traceback appears in the failed comparison; the exit status is not looked
// at.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// One value of the INI file as configparser reads it ("<none>" when missing).
std::string ini_value(const std::string& section, const std::string& key) {
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding='latin-1')\n"
      "s=[x for x in c.sections() if x.lower()==sys.argv[2].lower()]\n"
      "k=[x for x in (c[s[0]] if s else {}) if x.lower()==sys.argv[3].lower()]\n"
      "print(c[s[0]][k[0]] if k else '<none>',end='')\n";
  // The process id in the name keeps test programs running at the same time from overwriting each
  // other's script.
  const RemovedAfter reader(fs::temp_directory_path() / ("ini_read_" + std::to_string(::getpid())));
  const std::string& path = reader.path();
  write_file(path, script);
  // The arguments pass through a shell inside single quotes, so a section or key given here must
  // not contain a single quote itself.
  return run("/usr/bin/python3 " + path + " '" + Ini_GetIniName() + "' '" + section + "' '" + key +
             "'");
}

// Common ground of the tests that touch settings, files or message boxes. Tests of pure parsing
// use the plain UploaderCommandTest suite and need none of this.
class UploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    SetInstance(GetModuleHandle(nullptr));
    // The settings are initialised twice on purpose. The first round makes the INI file's name
    // known so that the file can be deleted; the second starts again without it, so no value put
    // there by an earlier test is still held.
    ini_reset();
    Ini_Initialize(nullptr);
    fs::remove(Ini_GetIniName());
    ini_reset();
    Ini_Initialize(nullptr);
    // Both waits are cut down so that tests meeting retries or a reply that does not come in time
    // end within seconds.
    uploader_set_retry_delay_ms(10);
    uploader_set_reply_limit_ms(3000);
    // Every box is recorded and answered at once. A type sharing a bit with MB_RETRYCANCEL gets
    // Cancel, so a question offering Retry is not asked over and over; a plain OK box gets OK. The
    // lambda holds this fixture, which is why TearDown has to take it out again.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      shown_.push_back(text);
      return type & MB_RETRYCANCEL ? IDCANCEL : IDOK;
    });
    // Tests of one process share this path, one after the other. TearDown removes the folder with
    // its content, so each test begins with an empty one.
    folder_ = fs::temp_directory_path() / ("zklsub_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The answerer points into this fixture and must be gone before the fixture is destroyed.
    set_message_box_answerer(nullptr);
    fs::remove_all(folder_);
  }

  // A request file as gvx writes it, for the service at port.
  std::string request_file(const std::string& name, int port, std::size_t body_size = 3000) {
    // The body repeats the alphabet, so lost or shifted bytes are likely to show when its end is
    // compared. With 3000 bytes the last index is 2999, and 2999 % 26 is 9, so the body ends in
    // 'j'.
    std::string body(body_size, 'b');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    // Content-Length counts the body alone, without the header lines. The port only fills the Host
    // line here; where the upload connects is decided by the origin given to the command.
    const std::string request =
        "POST /cgi-bin/omshttp HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string path = (folder_ / name).string();
    write_file(path, request);
    return path;
  }

  // Builds the command through the real parser, so the jobs run on the same structure the
  // program's switches produce. EXPECT is used because a gtest ASSERT cannot stand in a function
  // that returns a value.
  UploaderCommand upload(const std::string& origin, const std::string& file, int kind = 3) {
    UploaderCommand command;
    EXPECT_TRUE(Uploader_ParseCommand({"--upload", origin, std::to_string(kind), file}, &command));
    return command;
  }

  // Texts of the message boxes in the order they appeared. Tests that go through several cases
  // clear it before each one.
  std::vector<std::string> shown_;
  fs::path folder_;
};

TEST(UploaderCommandTest, SwitchesAreTheOnlyForms) {
  struct Case {
    std::vector<std::string> args;
    UploaderCommand::Job job;
  };
  // In this table kNone means that parsing must fail. The pairs mark the edges: kind 43 is taken
  // and 44 refused, "3x" is refused because the whole word must be a number, and an origin needs
  // http or https and may not carry a path.
  const Case cases[] = {
      {{"--upload", "https://svc.example:8443", "3", "/tmp/GVX1.TMP"}, UploaderCommand::kUpload},
      {{"--upload", "http://127.0.0.1", "43", "/tmp/r"}, UploaderCommand::kUpload},
      {{"--menu-query", "https://svc.example"}, UploaderCommand::kMenuQuery},
      {{"--run", "/bin/true", "a b", "--delete", "/tmp/x"}, UploaderCommand::kRun},
      {{"--handoff", "/home/u/Downloads/sub.zkls"}, UploaderCommand::kHandOff},
      {{"--handoff", "/tmp/f", "--channel=3"}, UploaderCommand::kHandOff},
      // The colon forms of old: a downloaded file's name never becomes a program or a host.
      {{"/usr/bin/xterm:900:DELETE /tmp/f"}, UploaderCommand::kNone},
      {{"svc.example:3:/tmp/GVX1.TMP"}, UploaderCommand::kNone},
      {{"--upload", "svc.example", "3", "/tmp/r"}, UploaderCommand::kNone},
      {{"--upload", "ftp://svc.example", "3", "/tmp/r"}, UploaderCommand::kNone},
      {{"--upload", "https://svc.example/path", "3", "/tmp/r"}, UploaderCommand::kNone},
      {{"--upload", "https://svc.example", "44", "/tmp/r"}, UploaderCommand::kNone},
      {{"--upload", "https://svc.example", "3x", "/tmp/r"}, UploaderCommand::kNone},
      {{"--upload", "https://svc.example", "3"}, UploaderCommand::kNone},
      {{"--handoff", "/tmp/a", "/tmp/b"}, UploaderCommand::kNone},
      {{"--run"}, UploaderCommand::kNone},
      {{}, UploaderCommand::kNone},
  };
  for (const Case& c : cases) {
    UploaderCommand command;
    const bool parsed = Uploader_ParseCommand(c.args, &command);
    // Both the return value and the job are checked, so a refused command is also shown to leave
    // kNone behind and not a half-filled job.
    EXPECT_EQ(parsed, c.job != UploaderCommand::kNone) << testing::PrintToString(c.args);
    EXPECT_EQ(command.job, c.job) << testing::PrintToString(c.args);
  }
  UploaderCommand run;
  ASSERT_TRUE(Uploader_ParseCommand({"--run", "/bin/prog", "x", "--delete", "/tmp/f"}, &run));
  // The words before --delete are the program and its arguments; the word after it is the file to
  // delete and is not passed on to the program.
  EXPECT_EQ(run.run, (std::vector<std::string>{"/bin/prog", "x"}));
  EXPECT_EQ(run.delete_file, "/tmp/f");
  ASSERT_TRUE(Uploader_ParseCommand({"--run", "/bin/prog", "--delete"}, &run));
  EXPECT_EQ(run.delete_file, "") << "--delete with no file deletes nothing";
  UploaderCommand channel;
  ASSERT_TRUE(Uploader_ParseCommand({"--handoff", "/tmp/f", "--channel=3"}, &channel));
  EXPECT_EQ(channel.channel, 3);
}

TEST(UploaderCommandTest, StatusLinesAndTheirResults) {
  struct Case {
    std::string line;
    bool parsed;
    int status;
    std::string text;
    int result;
  };
  // The first word may be anything, the second must be a number, and the rest is the text, with a
  // trailing carriage return dropped. So "200 OK" fails, because its second word is "OK". The
  // number of 22 digits must be refused and not wrap round into some valid status. In the results,
  // 404 counts as a success, while 498 and 499 are handled and 500 is unknown.
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r", true, 200, "OK", kUploaderSuccess},
      {"HTTP/1.0 302 Found", true, 302, "Found", kUploaderSuccess},
      {"HTTP/1.0 404 Not here", true, 404, "Not here", kUploaderSuccess},
      {"X 499 Sorry, later.", true, 499, "Sorry, later.", kUploaderHandled},
      {"X 498 Read this\thttp://svc/page", true, 498, "Read this\thttp://svc/page",
       kUploaderHandled},
      {"X 500", true, 500, "", kUploaderUnknownError},
      {"HTTP/1.0 OK", false, 0, "", 0},
      {"200 OK", false, 0, "", 0},
      {"nothing", false, 0, "", 0},
      {"HTTP/1.0 2000000000000000000000 big", false, 0, "", 0},
      {"HTTP/1.0 20x0 mixed", false, 0, "", 0},
      {"", false, 0, "", 0},
  };
  for (const Case& c : cases) {
    UploaderStatus status;
    ASSERT_EQ(Uploader_ParseStatusLine(c.line, &status), c.parsed) << c.line;
    // A line that does not parse has no status or text to compare; the zeros in its row are only
    // fillers.
    if (!c.parsed) continue;
    EXPECT_EQ(status.status, c.status) << c.line;
    EXPECT_EQ(status.text, c.text) << c.line;
    EXPECT_EQ(Uploader_StatusResult(status.status), c.result) << c.line;
  }
}

TEST(UploaderCommandTest, OnlyAPlainWebAddressOfA498IsOpened) {
  EXPECT_EQ(Uploader_ReplyAddress("Go on\thttp://svc.example/x?a=1"), "http://svc.example/x?a=1");
  EXPECT_EQ(Uploader_ReplyAddress("https://svc.example/"), "https://svc.example/");
  EXPECT_EQ(Uploader_ReplyAddress("see\thttp://svc.example/a b"), "");
  EXPECT_EQ(Uploader_ReplyAddress("see\thttp://svc.example/\"x"), "");
  EXPECT_EQ(Uploader_ReplyAddress("see\thttpfoo --option"), "");
  EXPECT_EQ(Uploader_ReplyAddress("see\thttp:///etc/passwd"), "");
  EXPECT_EQ(Uploader_ReplyAddress("no address"), "");
}

// The sizes are beyond 32 bits, so arithmetic in a narrower type would show. 40 of 50 GB is 80
// percent, and 25 of 50 GB fills 32 of 64 pixels. 60 of 50 GB stays at the full 64, and a total of
// zero gives 0 percent and no division by zero.
TEST(UploaderCommandTest, PercentAndBarStayRightForHugeFiles) {
  const std::uint64_t gb = 1ull << 30;
  EXPECT_EQ(Uploader_Percent(40 * gb, 50 * gb), 80);
  EXPECT_EQ(Uploader_Percent(50 * gb, 50 * gb), 100);
  EXPECT_EQ(Uploader_Percent(0, 0), 0);
  EXPECT_EQ(Uploader_BarWidth(25 * gb, 50 * gb, 64), 32);
  EXPECT_EQ(Uploader_BarWidth(60 * gb, 50 * gb, 64), 64);
  EXPECT_EQ(Uploader_ProgressCaption(2), std::string("Sending to OMS..."));
  EXPECT_EQ(Uploader_ProgressCaption(7), std::string("Uploading Report..."));
}

TEST_F(UploaderTest, MenuReplyTakesOnlyTheMenusItemsMadeSafe) {
  // Stored beforehand so that the reply's item 3, which differs only in the case of its name, can
  // be shown to leave the existing entry as it was.
  Ini_PutString("InternetMenu", "3", "Same|https://svc.example/same|0");
  // Each line tries one rule. Lines for other sections, a file: address, item 27 and a line
  // without tabs must be dropped. A carriage return before the line end and a section name in
  // lower case must be accepted.
  const std::string body =
      "Options\tOnlineUploadCommandLine\tTrue\n"
      "Online\tHostName\tevil.example\n"
      "InternetMenu\t1\tNews|https://svc.example/news|24\r\n"
      "InternetMenu\t2\tRun me|file:///usr/bin/xterm|8\n"
      "InternetMenu\t3\tsame|https://svc.example/same|0\n"
      "InternetMenu\tContribute\t" +
      std::string(300, 'T') +
      "|http://svc.example/c|1\n"
      "InternetMenu\tInternetMenuNew\tFalse\n"
      "InternetMenu\t27\tToo far|https://svc.example/|0\n"
      "internetmenu\t4\tLower|https://svc.example/4|0\n"
      "broken line without tabs\n";
  EXPECT_TRUE(Uploader_ApplyMenuBody(body));
  EXPECT_EQ(ini_value("Options", "OnlineUploadCommandLine"), "<none>");
  EXPECT_EQ(ini_value("Online", "HostName"), "<none>");
  // The trailing number is not stored as sent: 24 becomes 0 here, while the 1 of the Contribute
  // item stays 1.
  EXPECT_EQ(ini_value("InternetMenu", "1"), "News|https://svc.example/news|0");
  EXPECT_EQ(ini_value("InternetMenu", "2"), "<none>");
  EXPECT_EQ(ini_value("InternetMenu", "3"), "Same|https://svc.example/same|0");
  // The name of 300 letters is cut to 127, and the address and number after it survive the cut.
  EXPECT_EQ(ini_value("InternetMenu", "Contribute"),
            std::string(127, 'T') + "|http://svc.example/c|1");
  EXPECT_EQ(ini_value("InternetMenu", "27"), "<none>");
  EXPECT_EQ(ini_value("InternetMenu", "4"), "Lower|https://svc.example/4|0");
  // The reply asked for False. The flag does not come from the reply: it is set because menu items
  // were changed, and the next test shows it absent when none were.
  EXPECT_EQ(ini_value("InternetMenu", "InternetMenuNew"), "True");
}

TEST_F(UploaderTest, MenuReplyOfForeignSectionsOnlyChangesNothing) {
  const std::string reply = "HTTP/1.0 200 OK\r\n\r\nOptions\tZKRerrors\t1\nUsage\tShow\t0\n";
  // A reply without a single usable line still counts as done; only the INI file shows that
  // nothing was taken from it.
  EXPECT_EQ(Uploader_ApplyMenuReply(reply), kUploaderMenuDone);
  EXPECT_EQ(ini_value("InternetMenu", "InternetMenuNew"), "<none>");
  EXPECT_EQ(ini_value("Options", "ZKRerrors"), "<none>");
  // No end of the headers, or a reply that fills the buffer: nothing is written.
  EXPECT_EQ(Uploader_ApplyMenuReply("HTTP/1.0 200 OK\nInternetMenu\t1\tA|https://x/|0\n"),
            kUploaderMenuDone);
  EXPECT_EQ(Uploader_ApplyMenuReply("HTTP/1.0 200 OK\r\n\r\nInternetMenu\t1\tA|https://x/|0\n" +
                                    std::string(kUploaderReplyMax, 'z')),
            kUploaderResponseError);
  EXPECT_EQ(ini_value("InternetMenu", "1"), "<none>");
}

TEST_F(UploaderTest, UploadOverPlainHttpArrivesWholeAndTheRequestGoes) {
  LocalServer server(kServer, {});
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string file = request_file("GVX1.TMP", server.port(), 5000);
  // Read before the run, because a finished upload deletes its request file.
  const std::string sent = read_all(file);
  NetTransfer transfer;
  EXPECT_EQ(Uploader_Run(&transfer, upload(origin, file)), kUploaderSuccess);
  EXPECT_FALSE(fs::exists(file));
  // The service is a process of its own and may store the request a little after the uploader has
  // returned, so the test waits for the file.
  const std::string received = server.WaitForFile("request-1");
  EXPECT_EQ(received.substr(received.size() - 5000), sent.substr(sent.size() - 5000));
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix. The same form is used further down.
  EXPECT_EQ(received.rfind("POST /cgi-bin/omshttp HTTP/1.0\r\n", 0), 0u);
}

TEST_F(UploaderTest, UploadOverTlsChecksTheAuthority) {
  const std::string certs = TestCertificates();
  LocalServer server(kServer, {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
  const std::string origin = "https://127.0.0.1:" + std::to_string(server.port());
  NetTransfer transfer;
  // The test authority is no authority of the system's.
  const std::string refused = request_file("GVX2.TMP", server.port());
  EXPECT_EQ(Uploader_Run(&transfer, upload(origin, refused)), kUploaderNoConnection);
  // The request file goes even when the connection was refused, so a failed upload leaves no
  // request behind on the disk.
  EXPECT_FALSE(fs::exists(refused));
  // The setting changes between two runs with the same transfer object, so the authority file has
  // to be looked up for each run and not once per process.
  Ini_PutString("Online", "CAFile", (certs + "/ca.pem").c_str());
  const std::string file = request_file("GVX3.TMP", server.port());
  EXPECT_EQ(Uploader_Run(&transfer, upload(origin, file)), kUploaderSuccess);
  EXPECT_FALSE(server.WaitForFile("request-1").empty());
}

TEST_F(UploaderTest, ServiceStatusesAndBadRepliesGiveTheirResults) {
  LocalServer server(kServer, {});
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string reply;
    std::string mode;
    int result;
    std::vector<std::string> shown;
  };
  // Each row is what the service sends, its mode, the expected result and the boxes the user sees.
  // A 499 whose text is a lone dot is handled without a box. A 498 with an address that is not a
  // web address falls back to the sentence before the tab. A status line without a line end is a
  // response error, even when it says 200.
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n", "", kUploaderSuccess, {}},
      {"HTTP/1.0 404 Not Found\r\n\r\n", "", kUploaderSuccess, {}},
      {"X 499 Your tree is too small.\n", "", kUploaderHandled, {"Your tree is too small."}},
      {"X 499 .\n", "", kUploaderHandled, {}},
      {"X 500 broken\n", "", kUploaderUnknownError, {}},
      // No browser is set up: the sentence before the tab is shown instead.
      {"X 498 Please read the page.\thttp://127.0.0.1/p\n",
       "",
       kUploaderHandled,
       {"Please read the page."}},
      {"X 498 Please read.\tjavascript:alert(1) now\n", "", kUploaderHandled, {"Please read."}},
      {"no status at all\n", "", kUploaderResponseError, {}},
      {"HTTP/1.0 200 OK without a line end", "", kUploaderResponseError, {}},
      {"", "close", kUploaderResponseError, {}},
      {"", "huge", kUploaderResponseError, {}},
      {"", "slow", kUploaderResponseError, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // One service serves all the rows and takes its answer from these two files, so both are
    // rewritten before each upload, with an empty text where a row leaves one unused.
    write_file(server.out_dir() + "/reply", c.reply);
    write_file(server.out_dir() + "/mode", c.mode);
    shown_.clear();
    const std::string file = request_file("GVXS" + std::to_string(++n) + ".TMP", server.port());
    NetTransfer transfer;
    EXPECT_EQ(Uploader_Run(&transfer, upload(origin, file)), c.result) << c.reply << c.mode;
    EXPECT_EQ(shown_, c.shown) << c.reply << c.mode;
    EXPECT_FALSE(fs::exists(file)) << c.reply << c.mode;
  }
}

TEST_F(UploaderTest, MissingRequestFileOrHostGivesItsResult) {
  LocalServer server(kServer, {});
  NetTransfer transfer;
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(Uploader_Run(&transfer, upload(origin, (folder_ / "GVXNONE.TMP").string())),
            kUploaderBadFile);
  // A folder with the name of a request file is refused as a bad file, and must not be deleted the
  // way a real request is.
  fs::create_directories(folder_ / "GVXDIR.TMP");
  EXPECT_EQ(Uploader_Run(&transfer, upload(origin, (folder_ / "GVXDIR.TMP").string())),
            kUploaderBadFile);
  EXPECT_TRUE(fs::exists(folder_ / "GVXDIR.TMP"));
  // Port 1 only fills the Host line. The connection goes by the origin, and names under .invalid
  // are reserved never to resolve.
  const std::string file = request_file("GVXH.TMP", 1);
  EXPECT_EQ(Uploader_Run(&transfer, upload("http://no-such-host.invalid", file)), kUploaderBadHost);
}

TEST_F(UploaderTest, ProxyCarriesAbsoluteUrlForHttpAndATunnelForTls) {
  const std::string certs = TestCertificates();
  LocalServer plain(kServer, {});
  LocalServer secure(kServer, {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
  LocalServer proxy(kServer, {"--proxy"});
  // The proxy is given as host and port without a scheme. The setting stays in force for the rest
  // of this test, the menu query included.
  Ini_PutString("Online", "Proxy", ("127.0.0.1:" + std::to_string(proxy.port())).c_str());
  Ini_PutString("Online", "CAFile", (certs + "/ca.pem").c_str());
  NetTransfer transfer;
  const std::string http_origin = "http://127.0.0.1:" + std::to_string(plain.port());
  EXPECT_EQ(Uploader_Run(&transfer, upload(http_origin, request_file("GVXP1.TMP", plain.port()))),
            kUploaderSuccess);
  const std::string tls_origin = "https://127.0.0.1:" + std::to_string(secure.port());
  EXPECT_EQ(Uploader_Run(&transfer, upload(tls_origin, request_file("GVXP2.TMP", secure.port()))),
            kUploaderSuccess);
  // The proxy relays what it was given: the service sees the absolute URL too.
  EXPECT_NE(plain.WaitForFile("request-1").find("/cgi-bin/omshttp HTTP/1.0\r\n"),
            std::string::npos);
  EXPECT_FALSE(secure.WaitForFile("request-1").empty());
  const std::string log = read_all(proxy.out_dir() + "/proxy-log");
  // For plain http the proxy needs the whole URL in the request line to know where to pass it on.
  // For TLS it gets only the host and port in a CONNECT line, and the request itself travels
  // inside the tunnel.
  EXPECT_NE(log.find("POST http://127.0.0.1:" + std::to_string(plain.port()) +
                     "/cgi-bin/omshttp HTTP/1.0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(secure.port()) + " HTTP/1.0\n"),
            std::string::npos)
      << log;
  // With a proxy the menu query is not attempted.
  UploaderCommand menu;
  ASSERT_TRUE(Uploader_ParseCommand({"--menu-query", http_origin}, &menu));
  EXPECT_EQ(Uploader_Run(&transfer, menu), kUploaderMenuDone);
  // The plain service numbered the upload request-1, so a menu query that had reached it would
  // have left request-2.
  EXPECT_FALSE(fs::exists(plain.out_dir() + "/request-2"));
}

TEST_F(UploaderTest, MenuQueryFromTheServiceUpdatesTheMenu) {
  LocalServer server(kServer, {});
  // The Proxy line tries to redirect later connections through the menu reply. It must be ignored
  // while the item beside it is taken.
  write_file(server.out_dir() + "/reply",
             "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
             "InternetMenu\t5\tNew things|https://svc.example/new|16\n"
             "Online\tProxy\t127.0.0.1:1\n");
  UploaderCommand menu;
  ASSERT_TRUE(Uploader_ParseCommand(
      {"--menu-query", "http://127.0.0.1:" + std::to_string(server.port())}, &menu));
  NetTransfer transfer;
  EXPECT_EQ(Uploader_Run(&transfer, menu), kUploaderMenuDone);
  EXPECT_EQ(server.WaitForFile("request-1").rfind("GET /cgi-bin/", 0), 0u);
  EXPECT_EQ(ini_value("InternetMenu", "5"), "New things|https://svc.example/new|0");
  EXPECT_EQ(ini_value("InternetMenu", "InternetMenuNew"), "True");
  EXPECT_EQ(ini_value("Online", "Proxy"), "<none>");
}

TEST_F(UploaderTest, RunFormWaitsDeletesAndUsesNoShell) {
  // The stand-in writes its arguments after a pause; the uploader must have waited for it.
  const std::string marker = (folder_ / "ran").string();
  const std::string export_file = (folder_ / "export.ged").string();
  write_file(export_file, "0 HEAD\n");
  // If a shell ever saw this argument, it would create the "pwned" file and replace the text in
  // backquotes. Passed straight to the program, it comes back from the marker file letter for
  // letter.
  const std::string tricky = "$(touch " + (folder_ / "pwned").string() + "); `id`";
  const std::vector<std::string> program = {
      "/usr/bin/python3", "-c",
      "import sys,time\ntime.sleep(0.4)\nopen(sys.argv[1],'w').write(sys.argv[2])", marker, tricky};
  EXPECT_TRUE(Uploader_RunCommand(program, export_file));
  EXPECT_EQ(read_all(marker), tricky);
  EXPECT_FALSE(fs::exists(folder_ / "pwned"));
  EXPECT_FALSE(fs::exists(export_file));
  // A program that does not start still has its file deleted; a folder is never removed.
  write_file(export_file, "0 HEAD\n");
  EXPECT_FALSE(Uploader_RunCommand({(folder_ / "missing").string()}, export_file));
  EXPECT_FALSE(fs::exists(export_file));
  fs::create_directories(folder_ / "keep");
  // The result does not matter here; what counts is that a folder given as the file to delete
  // survives a run that succeeded.
  Uploader_RunCommand({"/bin/true"}, (folder_ / "keep").string());
  EXPECT_TRUE(fs::exists(folder_ / "keep"));
}

// gvx's side of the channel, played by a thread: the answers it gives, the lines it heard.
struct FakeFrame {
  CompanionChannel channel;
  // The descriptor for the uploader's end, handed over in the --channel switch.
  int peer = -1;
  // Filled by the thread without a lock, so the test may read it only after joining.
  std::vector<std::string> heard;
  // The line sent back for SUBMIT. Like free, it has to be set before Start, since the thread
  // reads it while it runs.
  std::string result;
  bool free = true;
  std::thread thread;
  void Start() {
    ASSERT_TRUE(CompanionChannel_Pair(&channel, &peer));
    thread = std::thread([this] {
      for (;;) {
        std::vector<std::string> lines;
        // The lines of a read are worked through before its return value is looked at, so what
        // arrived together with the end of the channel is still recorded and answered.
        const bool open = CompanionChannel_Read(&channel, &lines);
        for (const std::string& line : lines) {
          heard.push_back(line);
          if (line == "QUERY 0") CompanionChannel_Send(&channel, free ? "FREE 1" : "FREE 0");
          if (line == "QUERY 1") CompanionChannel_Send(&channel, "BROWSER 1 0");
          if (line == "SUBMIT") CompanionChannel_Send(&channel, result);
          // Ends the thread, so a join after the hand-off returns, and CLOSE is the last line that
          // can be in heard.
          if (line == "CLOSE") return;
        }
        if (!open) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // The thread uses the channel and this object, so it is joined before the channel is closed. A
  // test that has joined already leaves nothing to wait for here.
  ~FakeFrame() {
    if (thread.joinable()) thread.join();
    CompanionChannel_Close(&channel);
  }
};

TEST_F(UploaderTest, HandOffSendsOnlyARequestFileOfThePrivateFolder) {
  LocalServer server(kServer, {});
  Ini_PutString("Online", "HostName",
                ("http://127.0.0.1:" + std::to_string(server.port())).c_str());
  const std::string downloaded = (folder_ / "submit.zkls").string();
  write_file(downloaded, "handoff\n");
  char temp[kMaxPath] = {};
  File_TempDirPath(temp, 0);
  struct Case {
    std::string path;
    const char* code;
    int ran;
  };
  // Three paths that separate the two conditions: the right name in the private folder, the right
  // name in another folder, and a wrong name in the private folder. Only the first may be sent.
  // The last row of the table is a result of 0 with no path.
  const std::string inside = std::string(temp) + "/GVX7A1.TMP";
  const std::string outside = request_file("GVX7A2.TMP", server.port());
  const std::string not_request = std::string(temp) + "/notes.txt";
  write_file(not_request, "x");
  const Case cases[] = {
      {inside, "1", 1},
      {outside, "1", 0},
      {not_request, "1", 0},
      {"", "0", 0},
  };
  for (const Case& c : cases) {
    // The helper writes only into the test's own folder, so the request is made there and then
    // moved to the place where gvx would have put it.
    if (c.path == inside) {
      const std::string made = request_file("made.TMP", server.port());
      fs::rename(made, inside);
    }
    shown_.clear();
    FakeFrame frame;
    frame.result = std::string("RESULT ") + c.code + " " + c.path;
    frame.Start();
    UploaderCommand command;
    ASSERT_TRUE(Uploader_ParseCommand(
        {"--handoff", downloaded, "--channel=" + std::to_string(frame.peer)}, &command));
    NetTransfer transfer;
    EXPECT_EQ(Uploader_HandOff(&transfer, command), c.ran) << c.path;
    frame.thread.join();
    // The conversation is the same in every row. The uploader judges the path only after the
    // RESULT line, and it closes the channel whether or not it sends.
    EXPECT_EQ(frame.heard, (std::vector<std::string>{"QUERY 0", "QUERY 1", "SUBMIT", "CLOSE"}))
        << c.path;
    if (c.ran == 0) {
      ASSERT_EQ(shown_.size(), 1u) << c.path;
      EXPECT_EQ(shown_[0].rfind("Contribution to the Omnistem was not completed", 0), 0u);
    }
  }
  // Only the request of the private folder was sent, and it is gone.
  EXPECT_FALSE(server.WaitForFile("request-1").empty());
  EXPECT_FALSE(fs::exists(server.out_dir() + "/request-2"));
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(outside)) << "a file gvx did not write is neither sent nor deleted";
  fs::remove(not_request);
}

TEST_F(UploaderTest, HandOffRefusesBadFilesAndAsksABusyFrame) {
  // A folder, or a file that is not there: text 19.
  UploaderCommand folder;
  // Descriptor 99 and the null transfer can be given because the file is checked first, and the
  // hand-off ends before it needs either of them.
  ASSERT_TRUE(Uploader_ParseCommand({"--handoff", folder_.string(), "--channel=99"}, &folder));
  EXPECT_EQ(Uploader_HandOff(nullptr, folder), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Submission Error: Bad File Name");
  // gvx busy: text 1 with Retry and Cancel; Cancel ends the hand-off with CLOSE.
  const std::string downloaded = (folder_ / "submit.zkls").string();
  write_file(downloaded, "x");
  shown_.clear();
  FakeFrame frame;
  frame.free = false;
  frame.Start();
  UploaderCommand busy;
  ASSERT_TRUE(Uploader_ParseCommand(
      {"--handoff", downloaded, "--channel=" + std::to_string(frame.peer)}, &busy));
  // The busy box offers Retry and Cancel, and the fixture's answerer picks Cancel. So one QUERY 0
  // is enough, and neither QUERY 1 nor SUBMIT follows.
  EXPECT_EQ(Uploader_HandOff(nullptr, busy), 0);
  frame.thread.join();
  EXPECT_EQ(frame.heard, (std::vector<std::string>{"QUERY 0", "CLOSE"}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("Genvora is not ready to contribute", 0), 0u);
}

TEST_F(UploaderTest, HandOffGivesUpOnAFrameThatNeverAnswers) {
  // The fixture does not set this wait, so the test puts it to ten minutes at its end; otherwise
  // later hand-offs would give up after 300 ms.
  uploader_set_submission_wait_ms(300);
  const std::string downloaded = (folder_ / "submit.zkls").string();
  write_file(downloaded, "x");
  CompanionChannel channel;
  int peer = -1;
  ASSERT_TRUE(CompanionChannel_Pair(&channel, &peer));
  std::thread frame([&] {
    // 200 rounds of 10 ms keep the frame alive for at least two seconds, well past the 300 ms
    // wait, yet let the thread end by itself if CLOSE never comes.
    for (int i = 0; i < 200; ++i) {
      std::vector<std::string> lines;
      CompanionChannel_Read(&channel, &lines);
      for (const std::string& line : lines) {
        if (line == "QUERY 0") CompanionChannel_Send(&channel, "FREE 1");
        if (line == "QUERY 1") CompanionChannel_Send(&channel, "BROWSER 1 0");
        if (line == "CLOSE") return;  // SUBMIT is never answered
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  UploaderCommand command;
  ASSERT_TRUE(Uploader_ParseCommand({"--handoff", downloaded, "--channel=" + std::to_string(peer)},
                                    &command));
  EXPECT_EQ(Uploader_HandOff(nullptr, command), 0);
  frame.join();
  CompanionChannel_Close(&channel);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("Contribution to the Omnistem was not completed", 0), 0u);
  uploader_set_submission_wait_ms(10 * 60 * 1000);
}

TEST_F(UploaderTest, TheProgramUploadsAndSaysWhenNoGvxRuns) {
  LocalServer server(kServer, {});
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string file = request_file("GVXB.TMP", server.port());
  // The program's own name is passed as the first argument because main skips argv[0] before it
  // parses the switches.
  EXPECT_EQ(
      run_program_and_wait(ZKLSUB_PROGRAM, {ZKLSUB_PROGRAM, "--upload", origin, "3", file}, 30000),
      kUploaderSuccess);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(server.WaitForFile("request-1").empty());
  // The old colon form is refused without sending anything.
  const std::string colon = request_file("GVXC.TMP", server.port());
  // The refusal comes back as the exit code, and the file stays, since no upload job ever took it
  // over.
  EXPECT_EQ(run_program_and_wait(ZKLSUB_PROGRAM, {ZKLSUB_PROGRAM, "127.0.0.1:3:" + colon}, 30000),
            kUploaderBadFile);
  EXPECT_TRUE(fs::exists(colon));
  // A hand-off with no gvx running: text 6, and the program ends.
  const std::string downloaded = (folder_ / "submit.zkls").string();
  write_file(downloaded, "x");
  // The started program inherits this empty runtime folder, so a gvx that happens to run on the
  // same desktop is not found and the case of no gvx can be tested.
  const std::string runtime = (folder_ / "runtime").string();
  fs::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(run_program_and_wait(ZKLSUB_PROGRAM, {ZKLSUB_PROGRAM, "--handoff", downloaded}, 30000),
            0);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

namespace {

TEST_F(UploaderTest, ProgressWindowShowsItsKindAndStaysAboveTheDesktopsBottom) {
  NetTransfer transfer;
  transfer.total = 1000;
  transfer.sent = 250;
  Uploader_ShowProgress(&transfer, 0);
  ASSERT_NE(transfer.progress, nullptr);
  EXPECT_TRUE(IsWindowVisible(transfer.progress));
  char caption[64] = {};
  GetWindowText(transfer.progress, caption, sizeof caption);
  EXPECT_STREQ(caption, "Sending to OMS...");
  RECT rect;
  GetWindowRect(transfer.progress, &rect);
  // The window ends 18 pixels above the bottom of the screen.
  EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN) - 18);
  // The left edge equals the width: a window 300 pixels wide would begin at 300 and end at 600.
  EXPECT_EQ(rect.left, rect.right - rect.left) << "an even kind sits one window width in";
  // Cancel sets the flag the send loop reads.
  SendMessage(transfer.progress, WM_COMMAND, 2, 0);
  // SendMessage returns only after the window has handled the command, so the flag can be checked
  // at once.
  EXPECT_TRUE(transfer.cancel);
  Uploader_CloseProgress(&transfer);
  // Closing also clears the pointer, so the transfer does not keep a handle to a window that is
  // gone.
  EXPECT_EQ(transfer.progress, nullptr);
}

}  // namespace
