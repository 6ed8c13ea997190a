'use strict';
// The data-entry page of `quorvane serve`: its form comes from /schema, its record goes to /group, or
// to /explain for the steps of its grouping.
// Everything the page writes from a request or a response goes in as text, never as markup.

const page = {
  modes: new Map(),  // mode name -> its object in the schema
  mode: null,
  kept: {root: {}, spell: {}},  // members of a pasted request the form has no field for
};
let nextId = 0;

const $ = (id) => document.getElementById(id);

function element(tag, properties, ...children) {
  const made = Object.assign(document.createElement(tag), properties || {});
  for (const child of children) if (child != null) made.append(child);
  return made;
}

const isTrue = (field, attribute) => field[attribute] === 'true';
const isList = (field) => field.Type === 'stringarray';
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isTexts = (value) => Array.isArray(value) && value.every((v) => typeof v === 'string');

function status(text) { $('status').textContent = text; }

// Dates are eight digits, year, month and day.
function isDate(text) {
  if (!/^\d{8}$/.test(text)) return false;
  const [y, m, d] = [+text.slice(0, 4), +text.slice(4, 6), +text.slice(6)];
  const date = new Date(Date.UTC(y, m - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === m - 1 && date.getUTCDate() === d;
}

function addDays(text, days) {
  const date = new Date(Date.UTC(+text.slice(0, 4), +text.slice(4, 6) - 1, +text.slice(6) + days));
  const pad = (n, w) => String(n).padStart(w, '0');
  return pad(date.getUTCFullYear(), 4) + pad(date.getUTCMonth() + 1, 2) + pad(date.getUTCDate(), 2);
}

// ---- fields -------------------------------------------------------------------------------------

function upperCasing(input) {
  input.addEventListener('input', () => {
    const upper = input.value.toUpperCase();
    if (upper === input.value) return;
    const [start, end] = [input.selectionStart, input.selectionEnd];
    input.value = upper;
    input.setSelectionRange(start, end);
  });
}

function textInput(field, value, label) {
  const input = element('input', {type: 'text', value, id: `f${nextId++}`, autocomplete: 'off', spellcheck: false});
  if (label) input.setAttribute('aria-label', label);
  if (isTrue(field, 'uppercase')) upperCasing(input);
  if (isTrue(field, 'date')) { input.inputMode = 'numeric'; input.placeholder = 'YYYYMMDD'; }
  // Editing a flagged value takes its flag away; it is checked again when the record is sent.
  input.addEventListener('input', () => unflag(input));
  return input;
}

function listItem(box, value) {
  const field = box.field;
  const input = textInput(field, value, '');
  const remove = element('button', {type: 'button', className: 'remove', textContent: '×'});
  const item = element('li', {}, input, remove, element('span', {className: 'msg', id: `m${nextId++}`}));
  input.setAttribute('aria-describedby', item.lastChild.id);
  remove.addEventListener('click', () => {
    const items = [...box.querySelectorAll('li')];
    const at = items.indexOf(item);
    item.remove();
    labelItems(box);
    const rest = box.querySelectorAll('li input');
    (rest[Math.min(at, rest.length - 1)] || box.querySelector('.add')).focus();
  });
  return item;
}

function labelItems(box) {
  box.querySelectorAll('li').forEach((item, i) => {
    item.querySelector('input').setAttribute('aria-label', `${box.field.Name} ${i + 1}`);
    item.querySelector('.remove').setAttribute('aria-label', `Remove ${box.field.Name} ${i + 1}`);
  });
}

function required(field) {
  if (!isTrue(field, 'required')) return 0;
  return isList(field) ? Math.max(1, parseInt(field.requiredLimit || '1', 10) || 1) : 1;
}

// One field of the form; `value` is a text, or a list of texts for an array item.
function buildField(field, value) {
  const box = element('div', {className: isList(field) ? 'field list' : 'field'});
  box.field = field;
  box.dataset.name = field.Name;
  const need = required(field);
  const mark = need ? element('abbr', {title: 'required', className: 'required', textContent: '*'}) : null;
  const message = element('div', {className: 'msg', id: `m${nextId++}`});
  if (!isList(field)) {
    const input = textInput(field, value, '');
    if (need) input.setAttribute('aria-required', 'true');
    input.setAttribute('aria-describedby', message.id);
    box.append(element('label', {htmlFor: input.id}, field.Name, mark), input, message);
    return box;
  }
  const title = element('span', {className: 'label', id: `l${nextId++}`}, field.Name, mark);
  const items = element('ol', {className: 'items'});
  items.setAttribute('aria-labelledby', title.id);
  const add = element('button', {type: 'button', className: 'add', textContent: `Add ${field.Name}`});
  box.append(title, items, add, message);
  for (const text of value) items.append(listItem(box, text));
  labelItems(box);
  add.addEventListener('click', () => {
    const item = listItem(box, '');
    items.append(item);
    labelItems(box);
    item.querySelector('input').focus();
  });
  return box;
}

function defaultValue(field) {
  if (isList(field)) return Array(required(field)).fill('');
  return field.default || '';
}

// The value the next episode starts with, from the one before it.
function copiedValue(field, before) {
  if (isTrue(field, 'persistOnCopy')) {
    if (!isList(field)) return before;
    const limit = parseInt(field.persistOnCopyLimit || '', 10);
    const kept = Number.isNaN(limit) ? before : before.slice(0, limit);
    return kept.length ? kept : defaultValue(field);
  }
  const step = parseInt(field.incrementOnCopy || '', 10);
  if (!Number.isNaN(step) && !isList(field)) {
    if (isTrue(field, 'date') && isDate(before)) return addDays(before, step);
    if (/^-?\d+$/.test(before)) return String(parseInt(before, 10) + step);
    return before;
  }
  return defaultValue(field);
}

// What a field holds, and in which input each sent element of a list stands.
function readField(box) {
  if (!isList(box.field)) {
    const input = box.querySelector('input');
    return {value: input.value, inputs: [input]};
  }
  const inputs = [...box.querySelectorAll('li input')].filter((input) => input.value !== '');
  return {value: inputs.map((input) => input.value), inputs};
}

function showMessage(target, text) {
  const message = target.matches('input') ? target.parentElement.querySelector('.msg') : target.querySelector(':scope > .msg');
  message.textContent = message.textContent ? `${message.textContent}; ${text}` : text;
  (target.matches('input') ? target : target.querySelector('input') || target).setAttribute('aria-invalid', 'true');
  target.closest('.field').classList.add('invalid');
}

function unflag(input) {
  const box = input.closest('.field');
  const own = isList(box.field) ? input.parentElement.querySelector('.msg') : null;
  for (const message of [own, box.querySelector(':scope > .msg')]) if (message) message.textContent = '';
  input.removeAttribute('aria-invalid');
  if (!box.querySelector('.msg:not(:empty)')) box.classList.remove('invalid');
}

function clearMessages(scope) {
  scope.querySelectorAll('.msg').forEach((m) => { m.textContent = ''; });
  scope.querySelectorAll('[aria-invalid]').forEach((i) => i.removeAttribute('aria-invalid'));
  scope.querySelectorAll('.invalid').forEach((f) => f.classList.remove('invalid'));
}

// Flags what the schema's attributes say is wrong; true when the field may be sent.
function check(box) {
  clearMessages(box);
  const field = box.field;
  const {value, inputs} = readField(box);
  const need = required(field);
  let fine = true;
  if (isList(field) ? value.length < need : need && value === '') {
    showMessage(box, isList(field) && need > 1 ? `needs at least ${need} entries` : 'is required');
    fine = false;
  }
  if (isTrue(field, 'date')) {
    for (const input of inputs) {
      if (input.value !== '' && !isDate(input.value)) {
        showMessage(isList(field) ? input : box, 'is not a date (YYYYMMDD)');
        fine = false;
      }
    }
  }
  return fine;
}

// ---- the record ---------------------------------------------------------------------------------

function fieldsOf(container) { return [...container.querySelectorAll(':scope > .fields > .field')]; }
function episodeBoxes() { return [...$('episodes').querySelectorAll(':scope > fieldset')]; }

function buildEpisode(values, kept) {
  const fields = element('div', {className: 'fields'});
  const remove = element('button', {type: 'button', className: 'remove-episode', textContent: 'Remove episode'});
  const box = element('fieldset', {className: 'episode'}, element('legend'), fields, remove);
  box.kept = kept || {};
  for (const field of page.mode.InputEpisodeFields) fields.append(buildField(field, values[field.Name]));
  remove.addEventListener('click', () => {
    const boxes = episodeBoxes();
    const at = boxes.indexOf(box);
    box.remove();
    numberEpisodes();
    const rest = episodeBoxes();
    (rest[Math.min(at, rest.length - 1)].querySelector('input') || $('add-episode')).focus();
  });
  return box;
}

function numberEpisodes() {
  const boxes = episodeBoxes();
  boxes.forEach((box, i) => {
    box.querySelector('legend').textContent = `Episode ${i + 1}`;
    box.querySelector('.remove-episode').hidden = boxes.length === 1;
  });
  $('add-episode').hidden = page.mode.MaxEpisodes <= 1;
  $('add-episode').disabled = boxes.length >= page.mode.MaxEpisodes;
}

function valuesOf(fields, given) {
  const values = {};
  for (const field of fields) values[field.Name] = field.Name in given ? given[field.Name] : defaultValue(field);
  return values;
}

// Builds the form of `mode` from values per field name: the spell's and a list for the episodes.
function buildRecord(mode, spellValues, episodeValues, episodeKept) {
  page.mode = page.modes.get(mode);
  $('mode').value = mode;
  const spellFields = $('spell').querySelector('.fields');
  spellFields.replaceChildren(...page.mode.InputSpellFields.map((f) => buildField(f, valuesOf([f], spellValues)[f.Name])));
  const episodes = episodeValues.length ? episodeValues : [{}];
  $('episodes').replaceChildren(...episodes.map((values, i) =>
    buildEpisode(valuesOf(page.mode.InputEpisodeFields, values), episodeKept && episodeKept[i])));
  episodeBoxes().forEach((box, i) => {
    const id = box.querySelector('.field[data-name="Id"] input');
    if (id && !('Id' in episodes[i])) id.value = String(i + 1);
  });
  numberEpisodes();
}

function readValues(container) {
  const values = {};
  for (const box of fieldsOf(container)) values[box.dataset.name] = readField(box).value;
  return values;
}

// The request the form holds, where each sent value stands, and whether every field may be sent.
function readRecord() {
  let fine = true;
  const places = {spell: {}, episodes: []};
  const take = (container, into, where) => {
    for (const box of fieldsOf(container)) {
      fine = check(box) && fine;
      const {value, inputs} = readField(box);
      where[box.dataset.name] = {box, inputs};
      // An empty list is sent as one, as a record without the item holds it; an empty text is left out.
      if (isList(box.field) || value !== '') into[box.dataset.name] = value;
    }
  };
  const spell = {};
  take($('spell'), spell, places.spell);
  Object.assign(spell, page.kept.spell);
  spell.Episodes = episodeBoxes().map((box) => {
    const episode = {};
    const where = {};
    take(box, episode, where);
    places.episodes.push(where);
    return Object.assign(episode, box.kept);
  });
  return {request: Object.assign({Group: page.mode.Name, Spell: spell}, page.kept.root), places, fine};
}

// ---- grouping -----------------------------------------------------------------------------------

// Puts each error beside the field it names; true when it found one.
function place(error, where) {
  const spot = where && where[error.Field];
  if (!spot) return false;
  const index = /^\d+$/.test(error.Index) ? +error.Index : -1;
  const target = isList(spot.box.field) && index >= 0 && index < spot.inputs.length ? spot.inputs[index] : spot.box;
  showMessage(target, error.Value ? `${error.Message} (${error.Value})` : error.Message);
  return true;
}

function cell(value) {
  if (Array.isArray(value)) return value.join(', ');
  if (typeof value === 'boolean') return value ? 'yes' : 'no';
  return value == null ? '' : String(value);
}

function table(caption, columns, rows) {
  const head = element('tr', {}, ...columns.map((c) => element('th', {scope: 'col', textContent: c})));
  const body = rows.map((row) => element('tr', {}, ...row.map((value, i) =>
    element(i === 0 ? 'th' : 'td', i === 0 ? {scope: 'row', textContent: cell(value)} : {textContent: cell(value)}))));
  return element('div', {className: 'scroll'}, element('table', {},
    element('caption', {textContent: caption}), element('thead', {}, head), element('tbody', {}, ...body)));
}

function outputNames(fields, records) {
  return fields.map((f) => f.Name).filter((name) => name !== 'Errors' && records.some((r) => isObject(r) && name in r));
}

function showTables(response) {
  const parts = [];
  if (!page.mode.HideSpellOutput) {
    const names = outputNames(page.mode.OutputSpellFields, [response]);
    parts.push(table('Spell', ['Item', 'Value'], [['Success', response.Success], ...names.map((n) => [n, response[n]])]));
  }
  const episodes = Array.isArray(response.Episodes) ? response.Episodes.filter(isObject) : [];
  const names = outputNames(page.mode.OutputEpisodeFields, episodes).filter((n) => n !== 'Id');
  parts.push(table('Episodes', ['Episode', 'Id', 'Success', ...names],
    episodes.map((e, i) => [String(i + 1), e.Id, e.Success, ...names.map((n) => e[n])])));
  $('tables').replaceChildren(...parts);
}

function showErrors(response, places) {
  const rows = [];
  const note = (errors, level, where) => {
    for (const error of Array.isArray(errors) ? errors.filter(isObject) : []) {
      const placed = place(error, where);
      const at = error.Index !== '' && error.Index != null ? `[${error.Index}]` : '';
      const value = error.Value ? ` (${error.Value})` : '';
      rows.push(element('li', {className: placed ? 'placed' : ''}, `${level}: ${error.Field}${at} ${error.Message}${value}`));
    }
  };
  note(response.Errors, 'Spell', places.spell);
  (Array.isArray(response.Episodes) ? response.Episodes : []).forEach((episode, i) => {
    if (isObject(episode)) note(episode.Errors, `Episode ${i + 1}`, places.episodes[i]);
  });
  $('errors').replaceChildren(...(rows.length ? [element('h3', {textContent: 'Errors'}), element('ul', {}, ...rows)] : []));
  return rows.length;
}

// ---- the explanation ----------------------------------------------------------------------------

// One step in words, as `quorvane explain` writes it: episodes and array positions counted from 1.
function stepText(step) {
  const record = step.Record === 'Episode' ? `Episode ${step.Index + 1}` : 'Spell';
  const at = Number.isInteger(step.Position) ? ` #${step.Position + 1}` : '';
  const row = `${step.Table}/${step.Field} value ${step.Value}, row ${step.Row}`;
  const rules = (failed) => {
    const parts = [];
    if (step.GateRule) parts.push(`${failed ? 'past gate rule' : 'gate rule'} ${step.GateRule}`);
    if (step.Rule && !failed) parts.push(`rule ${step.Rule}`);
    if (step.Error) parts.push(`error ${step.Error}`);
    return parts.length ? ` (${parts.join(', ')})` : '';
  };
  if (!('Item' in step)) {
    const from = 'Row' in step ? row : `${step.Stage} for "${step.Value}"`;
    const failure = 'FailedCondition' in step ? `: rule ${step.Rule} failed at condition ${step.FailedCondition}` +
      ` (${step.ConditionItem}${step.ConditionList ? ' in list ' + step.ConditionList : ''})` : '';
    return `${record}: no ${step.NoRowFor}${at} from ${from}${rules(true)}${failure}`;
  }
  const set = step.Output === '' ? `${step.Item}${at} blanked by` : `${step.Item}${at} set to ${step.Output} by`;
  if ('Row' in step) return `${record}: ${set} ${row}${rules(false)}`;
  if (step.Rule) return `${record}: ${set} ${step.Stage}, rule ${step.Rule} on "${step.Value}"`;
  return `${record}: ${set} ${step.Stage}`;
}

function showExplanation(trace) {
  const steps = Array.isArray(trace) ? trace.filter(isObject) : null;
  $('explanation').replaceChildren(...(steps ? [element('h3', {textContent: 'Explanation'}),
    element('ol', {className: 'steps'}, ...steps.map((step) => element('li', {textContent: stepText(step)})))] : []));
}

function showResult(response, places) {
  $('result').hidden = false;
  const episodes = Array.isArray(response.Episodes) ? response.Episodes.filter(isObject) : [];
  const hrgs = page.mode.HideSpellOutput ? episodes.map((e) => e.HRG).filter(Boolean) : [response.HRG].filter(Boolean);
  const outcome = `${response.Success ? 'Grouped' : 'Not grouped'}${hrgs.length ? ': HRG ' + hrgs.join(', ') : ''}`;
  $('outcome').textContent = outcome;
  showTables(response);
  showExplanation(response.Trace);
  const errors = showErrors(response, places);
  status(errors ? `${outcome}; ${errors} error${errors === 1 ? '' : 's'}, shown beside their fields` : outcome);
}

async function submit(event) {
  event.preventDefault();
  clearMessages($('record'));
  const {request, places, fine} = readRecord();
  if (!fine) {
    const first = $('record').querySelector('[aria-invalid="true"]');
    status('Some fields need attention before the record can be grouped.');
    if (first) first.focus();
    return;
  }
  const text = JSON.stringify(request);
  $('json-request').textContent = text;
  const explaining = event.submitter && event.submitter.id === 'explain';
  status(explaining ? 'Explaining…' : 'Grouping…');
  let answer;
  let body;
  try {
    answer = await fetch(explaining ? '/explain' : '/group',
      {method: 'POST', headers: {'Content-Type': 'application/json'}, body: text});
    body = await answer.text();
  } catch (failure) {
    status(`The server did not answer: ${failure.message}`);
    return;
  }
  $('json-response').textContent = body;
  let response;
  try { response = JSON.parse(body); } catch (failure) { response = null; }
  if (!answer.ok || !isObject(response)) {
    status(`The server refused the record (${answer.status}): ${isObject(response) ? response.Error : body}`);
    return;
  }
  showResult(response, places);
}

// ---- a pasted request ---------------------------------------------------------------------------

// Splits `members` into the values the form has fields for and the rest, which is sent back as it came.
function sortOut(members, fields) {
  const values = {};
  const kept = {};
  const byName = new Map(fields.map((f) => [f.Name, f]));
  for (const [name, value] of Object.entries(members)) {
    const field = byName.get(name);
    if (field && (isList(field) ? isTexts(value) : typeof value === 'string')) values[name] = value;
    else kept[name] = value;
  }
  return {values, kept};
}

function fill() {
  const note = $('json-note');
  let request;
  try { request = JSON.parse($('json-paste').value); } catch (failure) {
    note.textContent = `That is not JSON: ${failure.message}`;
    return;
  }
  if (!isObject(request) || typeof request.Group !== 'string' || !page.modes.has(request.Group)) {
    note.textContent = `That is not a request of a mode this service groups (${[...page.modes.keys()].join(', ')}).`;
    return;
  }
  const mode = page.modes.get(request.Group);
  const {Group, Spell, ...root} = request;
  const spellMembers = isObject(Spell) ? {...Spell} : {};
  const episodes = Array.isArray(spellMembers.Episodes) ? spellMembers.Episodes.filter(isObject) : [];
  delete spellMembers.Episodes;
  const spell = sortOut(spellMembers, mode.InputSpellFields);
  const sorted = episodes.map((e) => sortOut(e, mode.InputEpisodeFields));
  page.kept = {root, spell: spell.kept};
  const emptyOf = (fields) => Object.fromEntries(fields.map((f) => [f.Name, isList(f) ? [] : '']));
  buildRecord(Group, {...emptyOf(mode.InputSpellFields), ...spell.values},
    sorted.map((s) => ({...emptyOf(mode.InputEpisodeFields), ...s.values})), sorted.map((s) => s.kept));
  const keptNames = [...Object.keys(root), ...Object.keys(spell.kept),
    ...sorted.flatMap((s, i) => Object.keys(s.kept).map((k) => `episode ${i + 1} ${k}`))];
  note.textContent = `The form holds the pasted request.${keptNames.length ?
    ` Sent back as pasted, without a field here: ${keptNames.join(', ')}.` : ''}`;
  $('result').hidden = true;
}

// ---- start --------------------------------------------------------------------------------------

function changeMode() {
  const spell = readValues($('spell'));
  const episodes = episodeBoxes().map((box) => readValues(box)).slice(0, page.modes.get($('mode').value).MaxEpisodes);
  page.kept = {root: {}, spell: {}};
  buildRecord($('mode').value, spell, episodes);
  $('result').hidden = true;
}

async function start() {
  try {
    const [schema, health] = await Promise.all(['/schema', '/health'].map((path) =>
      fetch(path).then((r) => { if (!r.ok) throw new Error(`${path}: ${r.status}`); return r.json(); })));
    for (const mode of schema.SpellEpisode.Modes) page.modes.set(mode.Name, mode);
    $('service').textContent = `Reference data: ${health.data}. Modes: ${health.modes.join(', ')}.`;
  } catch (failure) {
    $('service').textContent = `The schema could not be loaded: ${failure.message}`;
    return;
  }
  $('mode').replaceChildren(...[...page.modes.values()].map((m) =>
    element('option', {value: m.Name, textContent: `${m.Name}: ${m.Description}`})));
  buildRecord(page.modes.keys().next().value, {}, []);
  $('mode').addEventListener('change', changeMode);
  $('record').addEventListener('submit', submit);
  $('add-episode').addEventListener('click', () => {
    const boxes = episodeBoxes();
    const before = readValues(boxes[boxes.length - 1]);
    const values = {};
    for (const field of page.mode.InputEpisodeFields) values[field.Name] = copiedValue(field, before[field.Name]);
    values.Id = String(boxes.length + 1);
    const box = buildEpisode(values);
    $('episodes').append(box);
    numberEpisodes();
    box.querySelector('input').focus();
  });
  $('json-toggle').addEventListener('click', () => {
    const open = $('json-body').hidden;
    $('json-body').hidden = !open;
    $('json-toggle').setAttribute('aria-expanded', String(open));
  });
  $('json-fill').addEventListener('click', fill);
}

start();
