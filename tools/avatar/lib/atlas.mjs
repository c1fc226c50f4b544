// Packs parts into texture pages and paints each part's texels from its paint function.

const PAD = 4;

/**
 * Places every part on its page with a shelf packer; sets part.rect = [x, y, w, h] in texels.
 * Fails when a page overflows, so a bigger part never silently loses texels.
 */
export function packAtlas(parts, pageSize) {
  const byPage = new Map();
  for (const p of parts) {
    const [x0, y0, x1, y1] = p.bounds;
    const w = Math.ceil((x1 - x0) * p.density) + PAD * 2;
    const h = Math.ceil((y1 - y0) * p.density) + PAD * 2;
    if (!byPage.has(p.page)) byPage.set(p.page, []);
    byPage.get(p.page).push({ p, w, h });
  }
  for (const [page, items] of byPage) {
    items.sort((a, b) => b.h - a.h);
    let x = 0;
    let y = 0;
    let shelf = 0;
    for (const it of items) {
      if (x + it.w > pageSize) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      if (it.w > pageSize || y + it.h > pageSize) throw new Error(`texture page ${page} overflows at ${it.p.id}`);
      it.p.rect = [x, y, it.w, it.h];
      x += it.w;
      shelf = Math.max(shelf, it.h);
    }
  }
}

/** Texture coordinates (0..1, v down) of a model point inside a packed part. */
export function uvOf(part, x, y, pageSize) {
  const [rx, ry] = part.rect;
  const [x0, , , y1] = part.bounds;
  return [(rx + PAD + (x - x0) * part.density) / pageSize, (ry + PAD + (y1 - y) * part.density) / pageSize];
}

/** Paints every part into RGBA pages (straight alpha). */
export function paintPages(parts, pageCount, pageSize) {
  const pages = Array.from({ length: pageCount }, () => new Uint8Array(pageSize * pageSize * 4));
  for (const part of parts) {
    const page = pages[part.page];
    const [rx, ry, w, h] = part.rect;
    const [x0, , , y1] = part.bounds;
    const px = 1 / part.density;
    for (let j = 0; j < h; j++) {
      for (let i = 0; i < w; i++) {
        const x = x0 + (i + 0.5 - PAD) * px;
        const y = y1 - (j + 0.5 - PAD) * px;
        const c = part.paint(x, y, px);
        if (!c || c[3] <= 0) continue;
        const o = ((ry + j) * pageSize + rx + i) * 4;
        page[o] = Math.round(Math.min(1, Math.max(0, c[0])) * 255);
        page[o + 1] = Math.round(Math.min(1, Math.max(0, c[1])) * 255);
        page[o + 2] = Math.round(Math.min(1, Math.max(0, c[2])) * 255);
        page[o + 3] = Math.round(Math.min(1, c[3]) * 255);
      }
    }
  }
  return pages;
}
