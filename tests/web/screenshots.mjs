// Takes the README's pictures of the page: a phone (390 × 844) and a desktop.
//   node tests/web/screenshots.mjs   (after scripts/test-web has installed puppeteer-core)
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, lumetraPaths } from './support.mjs';

const paths = lumetraPaths();
const browser = await launchBrowser(paths);
const letter = 'Встречаемся в среду в 10:00 у входа в библиотеку.\nВозьми с собой ключи от архива.';

async function picture(viewport, file, prepare) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(pathToFileURL(paths.page).href);
  await page.waitForSelector('body[data-ready]');
  await prepare(page);
  await page.screenshot({ path: join(paths.root, 'docs', file) });
  await page.close();
}

async function encryptLetter(page, options) {
  await page.type('#text', letter);
  await page.type('#code', 'зелёная лампа над дверью');
  for (const id of options) await page.click(`#${id}`);
  await page.click('#encrypt');
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

await picture({ width: 390, height: 844, isMobile: true, hasTouch: true }, 'web-phone.png', async (page) => {
  // On a phone the code is typed as dots from the start.
  await encryptLetter(page, ['groups']);
});
await picture({ width: 1280, height: 800 }, 'web-desktop.png', async (page) => {
  await encryptLetter(page, ['groups', 'check']);
});
await browser.close();
