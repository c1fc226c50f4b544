// Writes resources/THIRD_PARTY_NOTICES.txt: every third-party component the application ships,
// with its license. The native libraries are listed below; the page's components are the
// production dependencies in web/package-lock.json (type declarations ship no code and are left
// out). Run again whenever a dependency changes:  node tools/notices/generate-notices.mjs
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const web = join(root, 'web');
const output = join(root, 'resources', 'THIRD_PARTY_NOTICES.txt');
const commonLicenses = '/usr/share/common-licenses';

const license = (name) => readFileSync(join(here, 'licenses', name), 'utf8').trimEnd();

/** The installed version of a Debian package, or the fallback when dpkg cannot tell. */
function debianVersion(pkg, fallback) {
  try {
    const full = execFileSync('dpkg-query', ['-W', '-f=${Version}', pkg], { encoding: 'utf8' }).trim();
    // "1:2.1.5-2" -> "2.1.5"; "6.4.2+dfsg-10" -> "6.4.2"
    return full.replace(/^\d+:/, '').replace(/([-+~]|\.dfsg).*$/, '') || fallback;
  } catch {
    return fallback;
  }
}

// Full texts that several components refer to, appended once at the end.
const FULL_TEXTS = {
  'LGPL-3.0': ['GNU Lesser General Public License, version 3', 'LGPL-3'],
  'GPL-3.0': ['GNU General Public License, version 3 (the LGPL-3.0 builds on it)', 'GPL-3'],
  'LGPL-2.1': ['GNU Lesser General Public License, version 2.1', 'LGPL-2.1'],
  'Apache-2.0': ['Apache License, version 2.0', 'Apache-2.0'],
};

const NATIVE = [
  {
    name: 'Qt (Qt Core, Gui, Widgets, Network, WebChannel, WebEngine)',
    version: debianVersion('libqt6core6', '6.4.2'),
    license: 'LGPL-3.0-only',
    copyright: 'Copyright (C) The Qt Company Ltd. and other contributors.',
    text: [
      'Qt is used under the GNU Lesser General Public License, version 3 (full text at the end of this',
      'file). Ostrel links the Qt libraries dynamically; you may replace them with a modified version.',
      'The source code of Qt is available from https://download.qt.io/ and from your distribution.',
      '',
      'Qt WebEngine contains Chromium and the third-party components that Chromium uses, each under its',
      'own license; their notices are distributed with Qt WebEngine.',
    ].join('\n'),
    references: ['LGPL-3.0', 'GPL-3.0'],
  },
  {
    name: 'JSON for Modern C++ (nlohmann-json)',
    version: debianVersion('nlohmann-json3-dev', '3.11.2'),
    license: 'MIT',
    copyright: 'Copyright (c) 2013-2022 Niels Lohmann',
    text: license('MIT.txt'),
  },
  {
    name: '{fmt}',
    version: debianVersion('libfmt9', '9.1.0'),
    license: 'MIT (with the {fmt} optional exception)',
    copyright: 'Copyright (c) 2012 - present, Victor Zverovich and {fmt} contributors',
    text: `${license('MIT.txt')}\n\n${license('fmt-exception.txt')}`,
  },
  {
    name: 'libjpeg-turbo',
    version: debianVersion('libturbojpeg0', '2.1.5'),
    license: 'IJG License, BSD-3-Clause, Zlib',
    copyright: [
      'Copyright (C) 2009-2022 D. R. Commander. All Rights Reserved.',
      'Copyright (C) 2015 Viktor Szathmáry. All Rights Reserved.',
      'Copyright (C) 1991-2020 Thomas G. Lane, Guido Vollbeding (the Independent JPEG Group).',
    ].join('\n'),
    text: [
      'The Independent JPEG Group\'s license:',
      '',
      license('IJG.txt'),
      '',
      'The Modified (3-clause) BSD License, for the TurboJPEG API and the build system:',
      '',
      license('BSD-3-Clause.txt'),
      '',
      'The zlib License, for the SIMD extensions:',
      '',
      license('Zlib.txt'),
    ].join('\n'),
  },
  {
    name: 'libsodium',
    version: debianVersion('libsodium23', '1.0.18'),
    license: 'ISC',
    copyright: 'Copyright (c) 2013-2023 Frank Denis <j at pureftpd dot org>',
    text: license('ISC.txt'),
  },
  {
    name: 'libsecret',
    version: debianVersion('libsecret-1-0', '0.20.5'),
    license: 'LGPL-2.1-or-later',
    copyright: 'Copyright (C) Stef Walter, Collabora Ltd., Red Hat, Inc. and other contributors.',
    text: [
      'libsecret is used under the GNU Lesser General Public License, version 2.1 or (at your option)',
      'any later version (full text at the end of this file). Ostrel links it dynamically; you may',
      'replace it with a modified version. Its source code is available from',
      'https://gitlab.gnome.org/GNOME/libsecret and from your distribution.',
    ].join('\n'),
    references: ['LGPL-2.1'],
  },
  {
    name: 'zlib',
    version: debianVersion('zlib1g', '1.2.13'),
    license: 'Zlib',
    copyright: 'Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler',
    text: license('Zlib.txt'),
  },
  {
    name: 'libxcb',
    version: debianVersion('libxcb1', '1.15'),
    license: 'MIT (X11)',
    copyright: 'Copyright (C) 2001-2006 Bart Massey, Jamey Sharp, and Josh Triplett. All Rights Reserved.',
    text: license('MIT.txt'),
  },
];

// Packages that carry no license file of their own.
const PACKAGE_TEXT_FALLBACK = {
  '@bufbuild/protobuf': () =>
    [
      'Copyright 2021-2024 Buf Technologies, Inc. Licensed under the Apache License, version 2.0 (full',
      'text at the end of this file).',
      '',
      'Parts derived from Protocol Buffers: Copyright 2008 Google Inc. All rights reserved.',
      '',
      license('BSD-3-Clause.txt'),
    ].join('\n'),
};

function pageComponents() {
  const lock = JSON.parse(readFileSync(join(web, 'package-lock.json'), 'utf8'));
  const components = [];
  for (const [path, info] of Object.entries(lock.packages)) {
    if (path === '' || info.dev || info.devOptional) continue;
    const name = path.replace(/^.*node_modules\//, '');
    if (name.startsWith('@types/')) continue;
    const folder = join(web, path);
    const file = existsSync(folder)
      ? readdirSync(folder).find((entry) => /^(licen[cs]e|copying)(\.|-|$)/i.test(entry))
      : undefined;
    let text;
    if (file !== undefined) {
      text = readFileSync(join(folder, file), 'utf8').replace(/\r\n/g, '\n').trimEnd();
    } else if (PACKAGE_TEXT_FALLBACK[name]) {
      text = PACKAGE_TEXT_FALLBACK[name]();
    } else {
      throw new Error(`${name}: no license file; add a fallback text`);
    }
    const references = /Apache-2\.0/.test(info.license ?? '') ? ['Apache-2.0'] : [];
    const spdx = (info.license ?? 'see below').replace(/^\((.*)\)$/, '$1');
    components.push({ name, version: info.version, license: spdx, text, references });
  }
  return components.sort((a, b) => a.name.localeCompare(b.name));
}

const RULE = '='.repeat(78);
const THIN = '-'.repeat(78);

function section(component) {
  const lines = [RULE, `${component.name} ${component.version}`, `License: ${component.license}`];
  if (component.copyright) lines.push(component.copyright);
  lines.push(THIN, component.text, '');
  return lines.join('\n');
}

const page = pageComponents();
const referenced = new Set([...NATIVE, ...page].flatMap((c) => c.references ?? []));
const appendix = Object.entries(FULL_TEXTS)
  .filter(([key]) => referenced.has(key))
  .map(([, [title, file]]) =>
    [RULE, title, THIN, readFileSync(join(commonLicenses, file), 'utf8').trimEnd(), ''].join('\n'),
  );

const contents = (list) => list.map((c) => `  ${c.name} ${c.version}: ${c.license}`).join('\n');
const text = [
  'THIRD-PARTY SOFTWARE NOTICES',
  '',
  'Ostrel is built with the third-party components below. Each is distributed under its own',
  'license, whose text follows. The licenses are those of the components, not of Ostrel.',
  '',
  'The native host:',
  contents(NATIVE),
  '',
  'The page shown in the window:',
  contents(page),
  '',
  ...NATIVE.map(section),
  ...page.map(section),
  ...appendix,
].join('\n');

writeFileSync(output, text.endsWith('\n') ? text : `${text}\n`);
console.log(`wrote ${output}: ${NATIVE.length + page.length} components`);
