// Splits the resource tree for the page. The first package (the files of res/ that are not
// pictures: tables, texts and sounds; and the pictures first-frame.txt names) is copied to FIRST
// for emcc's --preload-file. Every other file goes, one after another, into REST (rest.data),
// which the page fetches after the first frame, and MANIFEST lists where each lies in it. Files of the same bytes (a language's words
// copied as the default's, one star drawn for many animations) are stored once.
//
//   node pack-resources.mjs RESOURCES FIRST_LIST FIRST REST MANIFEST
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [resources, firstList, firstDir, restFile, manifestFile] = process.argv.slice(2);
if (!manifestFile) {
  console.error("usage: node pack-resources.mjs RESOURCES FIRST_LIST FIRST REST MANIFEST");
  process.exit(2);
}

function patternToRegExp(pattern) {
  const escaped = pattern.replace(/[.+^${}()|\\]/g, "\\$&").replace(/\*/g, "[^/]*").replace(/\?/g, "[^/]");
  return new RegExp("^" + escaped + "$");
}

const patterns = fs.readFileSync(firstList, "utf8").split("\n").map((line) => line.trim())
  .filter((line) => line && !line.startsWith("#")).map(patternToRegExp);

function walk(dir, prefix, out) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const relative = prefix ? prefix + "/" + entry.name : entry.name;
    if (entry.isDirectory()) walk(path.join(dir, entry.name), relative, out);
    else if (entry.isFile()) out.push(relative);
  }
  return out;
}

const files = walk(resources, "", []);
const first = (name) => (name.startsWith("res/") && !name.endsWith(".png")) || patterns.some((re) => re.test(name));
for (const re of patterns) {
  if (!files.some((name) => re.test(name))) {
    console.error(`pack-resources: ${firstList}: ${re.source} names no file of the tree`);
    process.exit(1);
  }
}

fs.rmSync(firstDir, { recursive: true, force: true });
const restParts = [];
const entries = [];
const stored = new Map();
let offset = 0;
for (const name of files) {
  const from = path.join(resources, name);
  if (first(name)) {
    fs.mkdirSync(path.dirname(path.join(firstDir, name)), { recursive: true });
    fs.copyFileSync(from, path.join(firstDir, name));
    continue;
  }
  const bytes = fs.readFileSync(from);
  const digest = crypto.createHash("sha256").update(bytes).digest("hex");
  if (!stored.has(digest)) {
    stored.set(digest, offset);
    restParts.push(bytes);
    offset += bytes.length;
  }
  entries.push([name, stored.get(digest), bytes.length]);
}
fs.writeFileSync(restFile, Buffer.concat(restParts));
fs.writeFileSync(manifestFile, JSON.stringify({ bytes: offset, files: entries }));
console.log(`pack-resources: ${files.length - entries.length} files first, ${entries.length} files (${offset} bytes) after the first frame`);
