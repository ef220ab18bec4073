#!/usr/bin/python3
"""A loopback SMTP server that keeps every message it receives as one file of a Maildir.

    smtp_catcher.py --port 0 --maildir DIR [--user NAME --password-file FILE] [--silent | --stall-after-data]

Listens on 127.0.0.1 only and prints "ready PORT" once it accepts connections (port 0: a free one).
With --user, a client must log in (AUTH PLAIN or LOGIN, also without TLS: loopback only) with that name
and the password held in FILE; a wrong login is answered 535 and the message is refused. --silent
accepts connections and never answers, for clients that must give up on their own; --stall-after-data
takes and keeps each message but never answers its end. Runs under Debian's
python3 with python3-aiosmtpd; it is stopped by its process id.
"""
import argparse
import asyncio
import logging
import mailbox
import os
import signal
import socket
import sys
import warnings

# The catcher runs on loopback only: aiosmtpd's warnings about a login without TLS are noise here.
warnings.filterwarnings("ignore")
logging.getLogger("mail.log").setLevel(logging.CRITICAL)

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:  # a python3 other than the system's may come first on PATH
    sys.stderr.write("smtp_catcher: python3-aiosmtpd is missing; run with /usr/bin/python3\n")
    sys.exit(3)


class MaildirHandler:
    def __init__(self, path, stall=False):
        self.stall = stall
        # A folder made beforehand (by whoever started the catcher) still needs Maildir's own three.
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)
        self.box = mailbox.Maildir(path, create=True)

    async def handle_DATA(self, server, session, envelope):
        message = mailbox.MaildirMessage(envelope.original_content or envelope.content)
        self.box.add(message)
        sys.stdout.write("message from %s to %s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos)))
        sys.stdout.flush()
        if self.stall:
            # The message is in; its end is never answered (until the client hangs up).
            await asyncio.Event().wait()
        return "250 Message accepted"


class FileAuthenticator:
    def __init__(self, user, password_file):
        self.user = user
        self.password_file = password_file

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        # Read at each login, so that a test or a person can change the file while the catcher runs.
        with open(self.password_file, "rb") as f:
            password = f.read().rstrip(b"\r\n")
        ok = auth_data.login == self.user.encode() and auth_data.password == password
        return AuthResult(success=ok, handled=False)


async def silent_client(reader, writer):
    # Never greets, never answers: the client's own limits have to end the conversation.
    try:
        await reader.read()
    finally:
        writer.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--maildir", required=False, default="")
    parser.add_argument("--user", default="")
    parser.add_argument("--password-file", default="")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--stall-after-data", action="store_true")
    args = parser.parse_args()
    if not args.silent and not args.maildir:
        parser.error("--maildir is required")
    if args.user and not args.password_file:
        parser.error("--user needs --password-file")

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", args.port))
    sock.listen(16)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if args.silent:
        server = loop.run_until_complete(asyncio.start_server(silent_client, sock=sock))
    else:
        handler = MaildirHandler(args.maildir, stall=args.stall_after_data)
        authenticator = FileAuthenticator(args.user, args.password_file) if args.user else None

        def factory():
            return SMTP(handler, hostname="catcher.localhost", authenticator=authenticator,
                        auth_required=bool(args.user), auth_require_tls=False, loop=loop)

        server = loop.run_until_complete(loop.create_server(factory, sock=sock))

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    sys.stdout.write("ready %d\n" % sock.getsockname()[1])
    sys.stdout.flush()
    try:
        loop.run_forever()
    finally:
        server.close()
        os._exit(0)


if __name__ == "__main__":
    main()
