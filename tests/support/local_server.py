"""A server on the loopback address for a test or benchmark: a free port to give it, and the wait
until it listens there. Used by browser.py and nginx.py beside it.
"""
import socket
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(process, port, seconds=10):
    """Whether the process listens on 127.0.0.1:port within that time; False at once if it ends."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            if process.poll() is not None:
                return False
            time.sleep(0.05)
    return False
