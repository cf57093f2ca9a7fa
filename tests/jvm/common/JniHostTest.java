import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import jp.quorvane.enazo.HeadlessGame;
import jp.quorvane.enazo.HostLog;

public final class JniHostTest {
    public static void main(String[] argv) throws Exception {
        Path source = Paths.get(argv[1]);
        Path work = Paths.get(argv[2]);
        Files.createDirectories(work);
        byte[] doc = Files.readAllBytes(source.resolve("tests/jvm/fixtures/riddles.json"));
        HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.createContext("/", exchange -> {
            byte[] body = exchange.getRequestURI().getPath().startsWith("/txt/")
                    ? Files.readAllBytes(source.resolve("content/txt/gdpr_v1")) : doc;
            exchange.sendResponseHeaders(200, body.length);
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(body);
            }
        });
        server.start();
        String host = "http://127.0.0.1:" + server.getAddress().getPort();
        System.loadLibrary("enazo");
        HostLog.onEveryFrame(f -> { if (f < 300) try { Thread.sleep(5); } catch (InterruptedException e) {} });
        boolean eea = System.getenv("EEA") != null;
        HostLog.react("checkGDPR", c -> { HostLog.later(300 - c.frame, eea ? jp.quorvane.enazo.AppActivity::isLocationInEEA : jp.quorvane.enazo.AppActivity::statusNone); return null; });
        HostLog.react("getLanguageCode", c -> System.getenv().getOrDefault("LANGCODE", "jp"));
        List<String> args = new ArrayList<>(List.of("--writable", work.resolve("w").toString(), "--config-host", host,
                "--consent-host", host, "--resources", source.resolve("resources").toString()));
        for (int i = 3; i < argv.length; ++i) args.add(argv[i]);
        int code = HeadlessGame.run(args.toArray(new String[0]));
        for (HostLog.Call c : HostLog.calls()) System.out.println(c);
        System.out.println("exit " + code);
        server.stop(0);
    }
}
