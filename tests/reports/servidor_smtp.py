#!/usr/bin/python3
"""SMTP server with implicit TLS on loopback for the e-mail tests.

Every message received is written to PASTA as msg-N.json: envelope, decoded
sender, subject and body, and each attachment's name and Base64 bytes.  Each
AUTH attempt is appended to PASTA/auth.log.  With --parado the server sends the
greeting after the TLS handshake and then never answers.  Prints "PORTA n" once
it listens; stops when its standard input closes.

usage: servidor_smtp.py --cert C --chave K --pasta PASTA [--usuario U --senha S] [--parado]
"""
import argparse
import asyncio
import base64
import email
import email.header
import email.policy
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

ap = argparse.ArgumentParser()
ap.add_argument("--cert", required=True)
ap.add_argument("--chave", required=True)
ap.add_argument("--pasta", required=True)
ap.add_argument("--usuario", default="")
ap.add_argument("--senha", default="")
ap.add_argument("--parado", action="store_true")
a = ap.parse_args()

ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.minimum_version = ssl.TLSVersion.TLSv1_2
ctx.load_cert_chain(a.cert, a.chave)


def porta_livre():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


class Gravador:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(a.pasta) if f.startswith("msg-")])
        m = email.message_from_bytes(envelope.content, policy=email.policy.default)
        anexos = []
        corpo = ""
        for parte in m.walk():
            if parte.is_multipart():
                continue
            if parte.get_filename():
                anexos.append({"nome": parte.get_filename(),
                               "dados": base64.b64encode(parte.get_payload(decode=True)).decode()})
            elif parte.get_content_type() == "text/plain":
                corpo = parte.get_content()
        dados = {
            "de": envelope.mail_from,
            "para": envelope.rcpt_tos,
            "from": str(m["From"]),
            "to": str(m["To"]),
            "subject": str(m["Subject"]),
            "corpo": corpo,
            "anexos": anexos,
            "autenticado": session.authenticated,
        }
        with open(os.path.join(a.pasta, "msg-%d.json" % n), "w", encoding="utf-8") as f:
            json.dump(dados, f, ensure_ascii=False)
        return "250 OK"


def autenticador(server, session, envelope, mecanismo, auth):
    with open(os.path.join(a.pasta, "auth.log"), "a") as f:
        f.write(mecanismo + "\n")
    ok = isinstance(auth, LoginPassword) and auth.login.decode() == a.usuario and auth.password.decode() == a.senha
    return AuthResult(success=ok)


porta = porta_livre()
if a.parado:
    async def atende(leitor, escritor):
        escritor.write(b"220 parado ESMTP\r\n")
        await escritor.drain()
        while await leitor.read(1024):
            pass

    async def principal():
        srv = await asyncio.start_server(atende, "127.0.0.1", porta, ssl=ctx)
        print("PORTA %d" % porta, flush=True)
        fim = asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
        await fim
        srv.close()

    asyncio.run(principal())
else:
    c = Controller(Gravador(), hostname="127.0.0.1", port=porta, ssl_context=ctx,
                   server_hostname="localhost", authenticator=autenticador, auth_required=False,
                   auth_require_tls=False)
    c.start()
    print("PORTA %d" % porta, flush=True)
    sys.stdin.read()
    c.stop()
