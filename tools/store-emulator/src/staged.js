'use strict';
// Staged uploads: stagedUploadsCreate hands out targets on the emulator's own upload endpoint,
// which takes a multipart form with the target's parameters and then the file (the file must
// be the last part, as with the real storage) and answers success_action_status.

const crypto = require('crypto');

const FOLDERS = {
  BULK_MUTATION_VARIABLES: 'bulk', PRODUCT_IMAGE: 'products', IMAGE: 'products', COLLECTION_IMAGE: 'collections',
  FILE: 'files', SHOP_IMAGE: 'shop', VIDEO: 'videos', MODEL_3D: 'models', RETURN_LABEL: 'labels', URL_REDIRECT_IMPORT: 'redirects',
};

class StagedUploads {
  constructor(emu) {
    this.emu = emu;
    this.targets = new Map(); // key -> { resource, mimeType, data: Buffer|null }
  }

  reset() { this.targets.clear(); }

  create(ctx, inputs) {
    const userErrors = [];
    const stagedTargets = [];
    inputs.forEach((input, i) => {
      if ((input.resource === 'VIDEO' || input.resource === 'MODEL_3D') && (input.fileSize === undefined || input.fileSize === null)) {
        userErrors.push({ field: ['input', String(i), 'fileSize'], message: 'File size is required for VIDEO and MODEL_3D resources.' });
        return;
      }
      if (!String(input.filename || '').trim()) {
        userErrors.push({ field: ['input', String(i), 'filename'], message: "Filename can't be blank" });
        return;
      }
      const folder = FOLDERS[input.resource] || 'files';
      const safeName = String(input.filename).replace(/[\\/]/g, '_');
      const key = `tmp/${ctx.catalog.shop.id}/${folder}/${crypto.randomUUID()}/${safeName}`;
      this.targets.set(key, { resource: input.resource, mimeType: input.mimeType, data: null });
      const date = new Date(this.emu.clock()).toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z');
      const uploadUrl = `${ctx.base}/__staged/upload`;
      const resourceUrl = input.resource === 'BULK_MUTATION_VARIABLES' ? null : `${uploadUrl}/${key}`;
      if (input.httpMethod === 'PUT') {
        stagedTargets.push({
          url: `${uploadUrl}/${key}?X-Goog-Algorithm=GOOG4-RSA-SHA256&X-Goog-Date=${date}&X-Goog-Expires=604800&X-Goog-Signature=${signature(key)}`,
          resourceUrl: resourceUrl || `${uploadUrl}/${key}`,
          parameters: [{ name: 'content_type', value: input.mimeType }, { name: 'acl', value: 'private' }],
        });
        return;
      }
      const policy = Buffer.from(JSON.stringify({
        conditions: [{ key }, { 'Content-Type': input.mimeType }, { success_action_status: '201' }, { acl: 'private' }],
        expiration: new Date(this.emu.clock() + 7 * 86400000).toISOString(),
      })).toString('base64');
      stagedTargets.push({
        url: uploadUrl,
        resourceUrl,
        parameters: [
          { name: 'key', value: key },
          { name: 'Content-Type', value: input.mimeType },
          { name: 'success_action_status', value: '201' },
          { name: 'acl', value: 'private' },
          { name: 'policy', value: policy },
          { name: 'x-goog-credential', value: `store-emulator@tillora.iam.gserviceaccount.com/${date.slice(0, 8)}/auto/storage/goog4_request` },
          { name: 'x-goog-algorithm', value: 'GOOG4-RSA-SHA256' },
          { name: 'x-goog-date', value: date },
          { name: 'x-goog-signature', value: signature(key) },
        ],
      });
    });
    return { stagedTargets: userErrors.length && !stagedTargets.length ? null : stagedTargets, userErrors };
  }

  // The uploaded bytes for a stagedUploadPath (the target's key), or null.
  fileFor(key) {
    const t = this.targets.get(String(key || ''));
    return t && t.data ? t.data : null;
  }

  // For an address on the upload endpoint: true when uploaded, false when not (or unknown);
  // null for any other address.
  lookupResource(url) {
    const m = /\/__staged\/upload\/(tmp\/[^?#]+)/.exec(String(url));
    if (!m) return null;
    const t = this.targets.get(decodeURIComponent(m[1]));
    return !!(t && t.data);
  }

  // POST multipart form. Returns { status, headers, body }.
  handlePost(req, body) {
    const type = req.headers['content-type'] || '';
    const b = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(type);
    if (!/^multipart\/form-data/i.test(type) || !b) return xmlError(400, 'InvalidArgument', 'The upload must be a multipart/form-data POST.');
    let parts;
    try { parts = parseMultipart(body, b[1] || b[2]); } catch (e) { return xmlError(400, 'InvalidArgument', `Malformed multipart body: ${e.message}`); }
    const fileIdx = parts.findIndex((p) => p.name === 'file');
    if (fileIdx < 0) return xmlError(400, 'InvalidArgument', 'The form holds no file field.');
    if (fileIdx !== parts.length - 1) return xmlError(400, 'InvalidArgument', 'The file field must be the last field of the form.');
    const fields = Object.fromEntries(parts.slice(0, fileIdx).map((p) => [p.name, p.data.toString('utf8')]));
    const key = fields.key;
    const target = key && this.targets.get(key);
    if (!target) return xmlError(403, 'AccessDenied', 'Invalid argument: the key does not belong to a staged upload target.');
    if (fields.policy === undefined || fields['x-goog-signature'] !== signature(key)) return xmlError(403, 'AccessDenied', 'The request signature does not match.');
    target.data = parts[fileIdx].data;
    return this.success(req, key, fields.success_action_status);
  }

  handlePut(req, key, body) {
    const target = this.targets.get(key);
    if (!target) return xmlError(403, 'AccessDenied', 'Invalid argument: the key does not belong to a staged upload target.');
    target.data = body;
    return { status: 200, headers: { 'Content-Type': 'text/plain' }, body: '' };
  }

  success(req, key, statusText) {
    const etag = `"${crypto.createHash('md5').update(this.targets.get(key).data).digest('hex')}"`;
    if (String(statusText) === '201') {
      const body = `<?xml version='1.0' encoding='UTF-8'?><PostResponse><Location>/${key}</Location><Bucket>shopify-staged-uploads</Bucket><Key>${key}</Key><ETag>${etag}</ETag></PostResponse>`;
      return { status: 201, headers: { 'Content-Type': 'application/xml; charset=UTF-8', ETag: etag }, body };
    }
    if (String(statusText) === '200') return { status: 200, headers: { 'Content-Type': 'text/plain', ETag: etag }, body: '' };
    return { status: 204, headers: { ETag: etag }, body: '' };
  }

  // GET of an uploaded resource (media created from a staged address fetch it).
  get(key) {
    const t = this.targets.get(key);
    return t && t.data ? t : null;
  }
}

function signature(key) {
  return crypto.createHash('sha256').update(`staged:${key}`).digest('hex');
}

function xmlError(status, code, message) {
  return {
    status,
    headers: { 'Content-Type': 'application/xml; charset=UTF-8' },
    body: `<?xml version='1.0' encoding='UTF-8'?><Error><Code>${code}</Code><Message>${message}</Message></Error>`,
  };
}

function parseMultipart(body, boundary) {
  const delim = Buffer.from(`--${boundary}`);
  const parts = [];
  let pos = body.indexOf(delim);
  if (pos < 0) throw new Error('no boundary');
  while (true) {
    pos += delim.length;
    if (body.slice(pos, pos + 2).toString() === '--') break;
    if (body.slice(pos, pos + 2).toString() === '\r\n') pos += 2;
    const headerEnd = body.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) throw new Error('part without headers');
    const headers = body.slice(pos, headerEnd).toString('utf8');
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delim]), headerEnd + 4);
    if (next < 0) throw new Error('unterminated part');
    const data = body.slice(headerEnd + 4, next);
    const disp = /content-disposition:[^\r\n]*?name="([^"]*)"(?:[^\r\n]*?filename="([^"]*)")?/i.exec(headers);
    parts.push({ name: disp ? disp[1] : '', filename: disp ? disp[2] : undefined, data });
    pos = next + 2;
  }
  return parts;
}

module.exports = { StagedUploads, parseMultipart };
