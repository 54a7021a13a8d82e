// A static web server for the browser build, on 127.0.0.1 only.
//
//   node tools/web/serve.mjs build-web [PORT]     # PORT 0 or none: any free port
//
// Any static server does the same job; this one only needs Node.js. It serves files below the
// folder and nothing else, with the types browsers want (application/wasm for the game).
import { createServer } from "node:http";
import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

/// Serves `root` on 127.0.0.1:`port`; resolves to the server and its address once it listens.
export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = createServer(async (request, response) => {
    try {
      const url = new URL(request.url, "http://127.0.0.1");
      let name = decodeURIComponent(url.pathname);
      if (name.endsWith("/")) name += "index.html";
      const file = path.resolve(base, "." + path.posix.normalize("/" + name));
      if (file !== base && !file.startsWith(base + path.sep)) throw Object.assign(new Error(), { code: "ENOENT" });
      const stat = await fs.stat(file);
      if (!stat.isFile()) throw Object.assign(new Error(), { code: "ENOENT" });
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": stat.size,
        "Cache-Control": "no-cache",
      });
      if (request.method === "HEAD") response.end();
      else createReadStream(file).pipe(response);
    } catch (error) {
      response.writeHead(error.code === "ENOENT" ? 404 : 500, { "Content-Type": "text/plain" });
      response.end(error.code === "ENOENT" ? "not found\n" : "error\n");
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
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
  const { url } = await serve(root, port);
  console.log(`Korvania: Skyrend is served at ${url} (Ctrl+C stops)`);
}
