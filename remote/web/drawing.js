// Draws the classic panel as the window does, from the same layout table:
// captions broken and placed by the window's rules with the font this browser
// actually draws (window/caption_widget.cpp), frame captions set into the
// etched top border (frame_widget.cpp), outlines above the coloured panels and
// pictures but below the captions' letters (outline_layer.cpp), and lamp
// captions centred on their ink. Borders and bevels are in style.css.
'use strict';

// eslint-disable-next-line no-unused-vars
const ClassicDrawing = (() => {
  // Liberation's line gap (its fonts' hhea lineGap over units per em), which
  // canvas does not report; the window adds it between a caption's lines.
  const LINE_GAP = { serif: 87 / 2048, sans: 67 / 2048 };
  // Where a frame's caption starts, and the gap the border leaves either side.
  const FRAME_CAPTION_LEFT = 8, FRAME_CAPTION_GAP = 2;
  const context = document.createElement('canvas').getContext('2d');

  function family(font) {
    return font.family === 'serif' ? '"Liberation Serif", "Times New Roman", serif'
                                   : '"Liberation Sans", Arial, sans-serif';
  }
  function cssFont(font, px) { return (font.bold ? 'bold ' : '') + px + 'px ' + family(font); }

  // The font's metrics as the window's toolkit gives them: ascent, descent and
  // line spacing in fractions, with whole-pixel ascent and height beside them.
  function metrics(font, px) {
    context.font = cssFont(font, px);
    const m = context.measureText('Hg');
    const ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
    return {
      ascent, descent,
      lineSpacing: ascent + descent + LINE_GAP[font.family === 'serif' ? 'serif' : 'sans'] * px,
      wholeAscent: Math.round(ascent),
      wholeHeight: Math.round(ascent) + Math.round(descent),
    };
  }
  function advance(font, px, text) {
    context.font = cssFont(font, px);
    return context.measureText(text).width;
  }
  // The letters' box of `text` drawn with its origin at (0, baseline 0).
  function ink(font, px, text) {
    context.font = cssFont(font, px);
    const m = context.measureText(text);
    return { left: -m.actualBoundingBoxLeft, right: m.actualBoundingBoxRight,
             top: -m.actualBoundingBoxAscent, bottom: m.actualBoundingBoxDescent };
  }

  // A caption cut into what may not be broken: each unit with the blanks
  // before it; a word opening a parenthesis takes the words up to its close.
  function splitUnits(text) {
    const split = { lead: '', separators: [], units: [] };
    const n = text.length;
    let i = 0;
    while (i < n && text[i] === ' ') ++i;
    split.lead = text.slice(0, i);
    while (i < n) {
      const blanks = i;
      while (i < n && text[i] === ' ') ++i;
      if (i === n) break;
      const start = i;
      while (i < n && text[i] !== ' ') ++i;
      if (text[start] === '(' && !text.slice(start, i).includes(')')) {
        const close = text.indexOf(')', i);
        if (close >= 0) {
          i = close;
          while (i < n && text[i] !== ' ') ++i;
        }
      }
      split.separators.push(text.slice(blanks, start));
      split.units.push(text.slice(start, i));
    }
    return split;
  }

  function widestUnit(split, font, px) {
    return Math.max(...split.units.map((unit, k) => advance(font, px, k === 0 ? split.lead + unit : unit)));
  }

  // The lines of a caption in `width`, shrinking the font only as far as the
  // widest unbreakable unit needs.
  function layOut(text, font, width) {
    const split = splitUnits(text);
    let px = font.px;
    if (split.units.length === 0) return { px, lines: [] };
    const widest = widestUnit(split, font, px);
    if (widest > width && width > 0) {
      px = Math.max(1, Math.floor(px * width / widest));
      for (let step = 0; step < 64 && widestUnit(split, font, px) > width; ++step) {
        const smaller = Math.max(1, Math.floor(px * 0.97));
        if (smaller === px) break;
        px = smaller;
      }
    }
    const lines = [];
    let line = split.lead + split.units[0];
    for (let k = 1; k < split.units.length; ++k) {
      const longer = line + split.separators[k] + split.units[k];
      if (advance(font, px, longer) <= width) {
        line = longer;
      } else {
        lines.push(line);
        line = split.units[k];
      }
    }
    lines.push(line);
    return { px, lines };
  }

  // Each line's baseline origin and letters' box in `area`: left, centred, or
  // with the letters' box centred ('ink'); snapped to whole pixels.
  function place(text, font, area, placement) {
    const { px, lines } = layOut(text, font, area.width);
    const m = metrics(font, px);
    const placed = [];
    let baseline = area.top + m.ascent;
    for (const line of lines) {
      const lead = line.length - line.trimStart().length;
      const width = advance(font, px, line);
      const x = placement === 'left' ? area.left : area.left + (area.width - width) / 2;
      const box = ink(font, px, line.slice(lead));
      const shiftX = x + advance(font, px, line.slice(0, lead));
      placed.push({ text: line, x, y: baseline,
                    ink: { left: box.left + shiftX, right: box.right + shiftX, top: box.top + baseline, bottom: box.bottom + baseline } });
      baseline += m.lineSpacing;
    }
    if (placement === 'ink' && placed.length > 0) {
      const left = Math.min(...placed.map((l) => l.ink.left)), right = Math.max(...placed.map((l) => l.ink.right));
      const top = Math.min(...placed.map((l) => l.ink.top)), bottom = Math.max(...placed.map((l) => l.ink.bottom));
      const dx = area.left + area.width / 2 - (left + right) / 2, dy = area.top + area.height / 2 - (top + bottom) / 2;
      for (const line of placed) moveLine(line, dx, dy);
    }
    for (const line of placed) moveLine(line, Math.round(line.x) - line.x, Math.round(line.y) - line.y);
    return { px, lines: placed };
  }
  function moveLine(line, dx, dy) {
    line.x += dx; line.y += dy;
    line.ink.left += dx; line.ink.right += dx; line.ink.top += dy; line.ink.bottom += dy;
  }

  // A line of text whose baseline is set at `y` once the page is laid out.
  const pendingLines = [];
  function textLine(parent, text, font, px, x, y) {
    const span = document.createElement('span');
    span.className = 'text-line';
    span.style.font = cssFont(font, px);
    span.style.left = x + 'px';
    span.textContent = text;
    const marker = document.createElement('i');
    marker.className = 'baseline';
    span.append(marker);
    parent.append(span);
    pendingLines.push({ span, marker, y });
    return span;
  }

  function inside(inner, outer) {
    return inner.frame === outer.frame && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
  }

  // Everything the page draws of one layout table.
  function create(layout) {
    const inkBoxes = [];  // The letters of captions outside frames, in panel coordinates.

    function caption(node, item) {
      // A lamp's caption takes the lamp's box and centres its letters on the lamp.
      const lamp = item.text && layout.items.find((other) => other.kind === 'lamp' && inside(item, other));
      const box = lamp || item;
      let area = { left: 0, top: 0, width: box.w, height: box.h };
      if (item.border) {
        // Inside the border and half an "x" down, as the window indents it.
        const x = Math.round(advance(item.font, item.font.px, 'x'));
        area = { left: 1, top: 1 + Math.floor(x / 2), width: box.w - 2, height: box.h - 2 - Math.floor(x / 2) };
      }
      const placement = lamp ? 'ink' : item.centred ? 'centred' : 'left';
      const placed = place(item.text, item.font, area, placement);
      const letters = document.createElement('div');
      letters.className = 'letters';
      // The letters' box is placed inside the caption's own border, where the window measures from outside it.
      const edge = item.border ? 1 : 0;
      Object.assign(letters.style, { left: area.left - edge + 'px', top: area.top - edge + 'px', width: area.width + 'px',
                                     height: area.height + 'px' });
      for (const line of placed.lines) {
        textLine(letters, line.text, item.font, placed.px, line.x - area.left, line.y - area.top);
        if (!item.frame) inkBoxes.push({ left: box.x + line.ink.left, top: box.y + line.ink.top,
                                         right: box.x + line.ink.right, bottom: box.y + line.ink.bottom });
      }
      node.append(letters);
      return box;
    }

    function frame(node, item) {
      const m = metrics(item.font, item.font.px);
      const top = Math.floor(m.wholeHeight / 2);
      const light = document.createElement('div'), shadow = document.createElement('div');
      light.className = 'frame-light';
      shadow.className = 'frame-shadow';
      for (const edge of [light, shadow]) edge.style.top = top + (edge === light ? 1 : 0) + 'px';
      const title = document.createElement('div');
      title.className = 'frame-title';
      title.style.left = FRAME_CAPTION_LEFT - FRAME_CAPTION_GAP + 'px';
      title.style.padding = '0 ' + FRAME_CAPTION_GAP + 'px';
      title.style.height = m.wholeHeight + 'px';
      textLine(title, item.text, item.font, item.font.px, FRAME_CAPTION_GAP, m.wholeAscent);
      node.append(light, shadow, title);
    }

    // The outlines: lines and unfilled shapes, cut where captions' letters are.
    function outlines(panel, before) {
      const ratio = window.devicePixelRatio || 1;
      const canvas = document.createElement('canvas');
      canvas.className = 'outlines';
      canvas.width = layout.width * ratio;
      canvas.height = layout.height * ratio;
      canvas.style.width = layout.width + 'px';
      canvas.style.height = layout.height + 'px';
      panel.insertBefore(canvas, before);
      const draw = canvas.getContext('2d');
      draw.scale(ratio, ratio);
      draw.fillStyle = draw.strokeStyle = layout.lineColour;
      draw.lineWidth = 1;
      for (const l of layout.lines)
        draw.fillRect(Math.min(l.x1, l.x2), Math.min(l.y1, l.y2), Math.abs(l.x2 - l.x1) + 1, Math.abs(l.y2 - l.y1) + 1);
      for (const item of layout.items) {
        if (item.kind !== 'outline' || item.frame) continue;
        draw.beginPath();
        if (item.shape === 'oval')
          draw.ellipse(item.x + item.w / 2, item.y + item.h / 2, (item.w - 1) / 2, (item.h - 1) / 2, 0, 0, 2 * Math.PI);
        else
          draw.rect(item.x + 0.5, item.y + 0.5, item.w - 1, item.h - 1);
        draw.stroke();
      }
      for (const box of inkBoxes) {
        const left = Math.floor(box.left), top = Math.floor(box.top);
        draw.clearRect(left, top, Math.ceil(box.right) - left, Math.ceil(box.bottom) - top);
      }
    }

    // Sets each line's baseline where the window has it, read from the line
    // as this browser lays it out: all read first, then all moved.
    function settle() {
      const offsets = pendingLines.map((line) => line.marker.offsetTop);
      pendingLines.forEach((line, k) => { line.span.style.top = line.y - offsets[k] + 'px'; });
      pendingLines.length = 0;
    }

    function lineHeight(font) { const m = metrics(font, font.px); return m.lineSpacing + 'px'; }

    return { caption, frame, outlines, settle, lineHeight };
  }

  return { create };
})();
