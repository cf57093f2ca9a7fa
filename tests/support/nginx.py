"""Debian's nginx for one test or benchmark: a configuration written into a work folder (its pid,
logs and temporary files there too, so no root and no system folder is needed) with the servers
given, started in the foreground and stopped after the block. Depends on local_server.py beside
it. Used by the launch against nginx (tests/run/), the web edition on nginx (tests/web/) and the
picture downloads' benchmark (bench/network/).
"""
import contextlib
import os
import shutil
import subprocess

from local_server import free_port, wait_listening  # noqa: F401 (free_port is offered from here too)

NGINX = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
SKIP_MESSAGE = "SKIPPED: nginx is not installed; scripts/install-deps.sh installs it"


class NginxError(RuntimeError):
    pass


def server(port, root, tls=None, http2=False, more=""):
    """One server block: root served on 127.0.0.1:port, over TLS with tls's server.crt and
    server.key when tls names their folder; more is put inside it as it is."""
    lines = ["listen 127.0.0.1:%d%s%s;" % (port, " ssl" if tls else "", " http2" if http2 else "")]
    if tls:
        lines += ["ssl_certificate %s/server.crt;" % tls, "ssl_certificate_key %s/server.key;" % tls]
    lines.append("root %s;" % root)
    return "  server {\n%s%s  }\n" % ("".join("    %s\n" % line for line in lines), more + "\n" if more else "")


def config(work, servers, log_format=None, connections=64):
    """The whole configuration; log_format, when given, is the access log's line."""
    user = "user root;" if os.getuid() == 0 else ""  # workers must be able to read what is served
    temp = " ".join("%s_temp_path %s/%s;" % (k, work, k) for k in ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"])
    access = "access_log %s/access.log;" % work
    if log_format:
        access = "log_format counted '%s';\n  access_log %s/access.log counted;" % (log_format, work)
    return """%s
worker_processes 1;
pid %s/nginx.pid;
error_log %s/error.log;
events { worker_connections %d; }
http {
  %s
  %s
  types { application/json json; image/png png; }
  default_type application/octet-stream;
%s}
""" % (user, work, work, connections, access, temp, "".join(servers))


@contextlib.contextmanager
def running(work, servers, port, **options):
    """nginx with config(work, servers, **options) for the block, once it listens on port."""
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(config(work, servers, **options))
    error_log = os.path.join(work, "error.log")
    process = subprocess.Popen([NGINX, "-p", work, "-e", error_log, "-c", conf, "-g", "daemon off;"])
    try:
        if not wait_listening(process, port) and process.poll() is not None:
            with open(error_log) as f:
                raise NginxError("nginx did not start:\n" + f.read())
        yield process
    finally:
        process.terminate()
        process.wait(timeout=10)
