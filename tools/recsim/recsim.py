#!/usr/bin/python3
"""The demo recorder: plays a network video recorder on loopback over HTTP/1.1 and HTTPS.

Answers come from answers/*.json (and --answers folders), filled from the state
(state/default.json merged with --state FILE). Control requests under /recsim/
switch misbehaviours on and off, add answers and change the state at run time.
"""
import argparse
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from recorder import answers, reqlog, rtspservice, server, state, talk, wspush  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_args(argv):
    p = argparse.ArgumentParser(prog="recsim", description=__doc__.splitlines()[0])
    p.add_argument("--host", default="127.0.0.1", help="loopback address to bind (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=0, help="main port; 0 picks a free one (default)")
    p.add_argument("--https", action="store_true", help="the main port speaks HTTPS")
    p.add_argument("--https-port", type=int, default=None,
                   help="also listen for HTTPS on this port (0 = a free one)")
    p.add_argument("--control-port", type=int, default=None,
                   help="plain-HTTP port for control requests only (0 = a free one)")
    p.add_argument("--ws-port", type=int, default=0,
                   help="push channel (WebSocket) port; 0 picks a free one (default)")
    p.add_argument("--wss-port", type=int, default=0,
                   help="push channel over TLS, when there are certificates; 0 picks a free one")
    p.add_argument("--rtsp-port", type=int, default=0,
                   help="RTSP service port (live and playback); 0 picks a free one (default)")
    p.add_argument("--prepare-live", action="store_true",
                   help="make the live loop files of the online channels at start, in the background")
    p.add_argument("--cert", help="server certificate (PEM); made with make-certs.sh when missing")
    p.add_argument("--key", help="server key (PEM)")
    p.add_argument("--state", help="JSON file merged over the default state")
    p.add_argument("--answers", action="append", default=[],
                   help="extra folder of answer files (*.json, templates/)")
    p.add_argument("--script", help="JSON file of misbehaviours/answers/state, re-read when it changes")
    p.add_argument("--log", help="request log (JSON lines)")
    p.add_argument("--log-secrets", action="store_true",
                   help="keep password-like texts in the request log instead of masking them")
    p.add_argument("--port-file", help="file that receives port=, http=, https= and pid= lines")
    p.add_argument("--max-lifetime", type=float, default=None, help="stop after this many seconds")
    p.add_argument("--exit-on-stdin-eof", action="store_true",
                   help="stop when standard input closes (the starting process ended)")
    args = p.parse_args(argv)
    if args.https and args.https_port is not None:
        p.error("--https-port is the HTTPS listener beside a plain main port; not with --https")
    return args


def tls_context(args, workdir):
    cert, key = args.cert, args.key
    if not cert:
        certdir = os.path.join(workdir, "certs")
        subprocess.run([os.path.join(HERE, "make-certs.sh"), certdir], check=True,
                       stdout=subprocess.DEVNULL)
        cert, key = os.path.join(certdir, "server.pem"), os.path.join(certdir, "server.key")
        print("recsim: test CA %s" % os.path.join(certdir, "ca.pem"), flush=True)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key or cert)
    return ctx


def write_port_file(path, ports):
    lines = ["port=%d" % ports["main"]]
    lines += ["%s=%d" % (name, port) for name, port in sorted(ports.items()) if name != "main"]
    lines.append("pid=%d" % os.getpid())
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def watch_stdin(stop):
    try:
        while os.read(0, 4096):
            pass
    except OSError:
        pass
    stop.set()


def main(argv=None):
    args = parse_args(argv if argv is not None else sys.argv[1:])
    workdir = tempfile.mkdtemp(prefix="recsim-")
    srv = None
    try:
        recorder = state.Recorder(state.load(args.state))
        table = answers.Table(args.answers)
        log = reqlog.RequestLog(args.log, keep_secrets=args.log_secrets)
        srv = server.Server(recorder, table, log, script=args.script)
        need_tls = args.https or args.https_port is not None
        ctx = tls_context(args, workdir) if need_tls else None
        main_port = srv.listen("https" if args.https else "http", args.host, args.port,
                               ctx if args.https else None)
        if args.https_port is not None and not args.https:
            srv.listen("https", args.host, args.https_port, ctx)
        if args.control_port is not None:
            srv.listen("control", args.host, args.control_port)
        srv.add_service(wspush.PushService(args.host, args.ws_port, args.wss_port, ctx))
        srv.add_service(rtspservice.RtspService(args.host, args.rtsp_port, prepare=args.prepare_live))
        srv.add_service(talk.TalkService())
        ports = dict(srv.ports(), main=main_port)
        stop = srv.stop_event
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, lambda *_: stop.set())
        if args.exit_on_stdin_eof:
            threading.Thread(target=watch_stdin, args=(stop,), daemon=True).start()
        srv.start()
        host = "[%s]" % args.host if ":" in args.host else args.host
        for listener in srv.listeners:
            scheme = "https" if listener.tls_context else "http"
            print("recsim: %s %s://%s:%d/" % (listener.name, scheme, host, listener.port), flush=True)
        for name, port in sorted(srv.services[0].ports().items()):
            print("recsim: push channel %s://%s:%d/" % (name, host, port), flush=True)
        for name, port in srv.services[1].ports().items():
            print("recsim: RTSP rtsp://%s:%d/live/ and /replay/" % (host, port), flush=True)
        if args.port_file:
            write_port_file(args.port_file, ports)
        stop.wait(args.max_lifetime)
        return 0
    except (ValueError, OSError, subprocess.CalledProcessError) as exc:
        print("recsim: error: %s" % exc, file=sys.stderr)
        return 2
    finally:
        if srv is not None:
            srv.stop()
        if args.port_file and os.path.exists(args.port_file):
            os.unlink(args.port_file)
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
