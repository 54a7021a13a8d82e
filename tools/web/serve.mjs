// A static web server for the browser build, on 127.0.0.1 only.
//
//   node tools/web/serve.mjs build-web [PORT]     # PORT 0 or none: any free port
//
// Any static server does the same job; this one only needs Node.js. It serves files below the
// folder and nothing else, with the types browsers want (application/wasm for the game), an ETag
// for every file (a reload asks "still this one?" and gets a bodiless 304 when it is), and the
// compressible files brotli- or gzip-compressed, as the browser accepts (each compressed once and
// kept in memory until the file changes).
import { createServer } from "node:http";
import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import zlib from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
  ".ogg": "audio/ogg",
  ".wav": "audio/wav",
};
// Already compressed inside (PNG, Ogg Vorbis): sent as they are.
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".wasm", ".data", ".json", ".webmanifest", ".svg", ".ico", ".wav"]);

const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);

/// The encoding to send for an Accept-Encoding header: "br", "gzip" or "" (none), by the
/// browser's preferences (q=0 refuses one).
export function pick_encoding(accept = "") {
  const offered = new Map();
  for (const part of accept.split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    if (!name) continue;
    const q = params.map((p) => /^\s*q=([\d.]+)/.exec(p)).find(Boolean);
    offered.set(name, q ? Number(q[1]) : 1);
  }
  const accepts = (name) => (offered.has(name) ? offered.get(name) > 0 : offered.has("*") && offered.get("*") > 0);
  if (accepts("br")) return "br";
  if (accepts("gzip")) return "gzip";
  return "";
}

/// Whether an If-None-Match header names this ETag (or "*").
export function etag_matches(header, etag) {
  if (!header) return false;
  return header.split(",").some((tag) => {
    const t = tag.trim().replace(/^W\//, "");
    return t === "*" || t === etag;
  });
}

/// Serves `root` on 127.0.0.1:`port`; resolves to the server and its address once it listens.
export function serve(root, port = 0) {
  const base = path.resolve(root);
  const compressed = new Map();  // path -> { stamp, br, gzip }

  const compressed_body = async (file, stamp, encoding) => {
    let entry = compressed.get(file);
    if (!entry || entry.stamp !== stamp) {
      entry = { stamp };
      compressed.set(file, entry);
    }
    if (!entry[encoding]) {
      entry[encoding] = fs.readFile(file).then((bytes) => encoding === "br"
        ? brotli(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })
        : gzip(bytes, { level: 9 }));
      entry[encoding].catch(() => compressed.delete(file));
    }
    return entry[encoding];
  };

  const server = createServer(async (request, response) => {
    try {
      if (request.method !== "GET" && request.method !== "HEAD") {
        response.writeHead(405, { "Content-Type": "text/plain", Allow: "GET, HEAD" });
        response.end("method not allowed\n");
        return;
      }
      const url = new URL(request.url, "http://127.0.0.1");
      let name = decodeURIComponent(url.pathname);
      if (name.endsWith("/")) name += "index.html";
      const file = path.resolve(base, "." + path.posix.normalize("/" + name));
      if (file !== base && !file.startsWith(base + path.sep)) throw Object.assign(new Error(), { code: "ENOENT" });
      const stat = await fs.stat(file);
      if (!stat.isFile()) throw Object.assign(new Error(), { code: "ENOENT" });
      const extension = path.extname(file);
      const encoding = COMPRESSIBLE.has(extension) ? pick_encoding(request.headers["accept-encoding"]) : "";
      const stamp = `${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}`;
      const etag = `"${stamp}${encoding ? "-" + encoding : ""}"`;
      const headers = {
        "Content-Type": TYPES[extension] || "application/octet-stream",
        // Always asked again, always cheap: the ETag answers a reload with a 304.
        "Cache-Control": "no-cache",
        ETag: etag,
        "X-Content-Type-Options": "nosniff",
      };
      if (COMPRESSIBLE.has(extension)) headers.Vary = "Accept-Encoding";
      if (etag_matches(request.headers["if-none-match"], etag)) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      if (encoding) {
        const body = await compressed_body(file, stamp, encoding);
        response.writeHead(200, { ...headers, "Content-Encoding": encoding, "Content-Length": body.length });
        response.end(request.method === "HEAD" ? undefined : body);
        return;
      }
      response.writeHead(200, { ...headers, "Content-Length": stat.size });
      if (request.method === "HEAD") response.end();
      else createReadStream(file).pipe(response);
    } catch (error) {
      const missing = error.code === "ENOENT" || error.code === "ENOTDIR" || error instanceof URIError;
      response.writeHead(missing ? 404 : 500, { "Content-Type": "text/plain" });
      response.end(missing ? "not found\n" : "error\n");
    }
  });

  // The big files are compressed before the first visitor asks for them.
  const warm = async () => {
    for (const big of ["skyrend.wasm", "skyrend.data", "skyrend.js"]) {
      const file = path.join(base, big);
      try {
        const stat = await fs.stat(file);
        const stamp = `${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}`;
        await Promise.all([compressed_body(file, stamp, "br"), compressed_body(file, stamp, "gzip")]);
      } catch {
        // not built (yet): compressed on first use
      }
    }
  };

  return warm().then(() => new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  }));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || "build-web";
  const port = Number(process.argv[3] || 0);
  try {
    await fs.access(path.join(root, "index.html"));
  } catch {
    console.error(`serve: no ${path.join(root, "index.html")}; run 'make web' first`);
    process.exit(1);
  }
  try {
    const { url } = await serve(root, port);
    console.log(`Korvania: Skyrend is served at ${url} (Ctrl+C stops)`);
  } catch (error) {
    console.error(`serve: cannot listen on 127.0.0.1:${port} (${error.message})`);
    process.exit(1);
  }
}
