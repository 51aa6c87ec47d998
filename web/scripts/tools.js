/* Tolvane's page runtime, second part: the page's string tool and the
 * reader's controls.
 *
 * The page replaces the whole content of its body at each redraw, so the
 * controls live in one element that is put back at the end of the body after
 * every replacement (a MutationObserver does it before the next frame is
 * drawn), with the focus it held. They are:
 *
 *   space       pause or resume: a paused poem does not change by itself; the
 *               page's interval handle tm is stopped, and stopped again after
 *               a redraw asked for while paused;
 *   N, Right    another poem at once (the page's own hazlo);
 *   E           the address of the poem on the screen (#semilla=N), shown in
 *               a field, selected, and copied where the browser lets a page
 *               copy; Escape hides it.
 *
 * and three small buttons that do the same: "Pausa", "Otro poema", "Enlace".
 * A button clicked with a pointer keeps the focus, yet the space bar still
 * pauses; one reached with the keyboard answers the keys as buttons do.
 * A change of the address to another #semilla draws that poem.
 *
 * The page's own words are Spanish, so its root element says lang="es";
 * the poem says the language of its verses (lang="" where it is not told).
 * After each redraw the poem is made the page's main landmark, under a
 * heading that only assistive technology reads, and each of its verses a
 * block of its own (its line break kept inside it, so copied text still has
 * one verse per line) that the style sheet indents where it wraps. The
 * controls come after the poem, never over it. A script error on the page
 * is said in the controls; the poem's address is there for print.
 */
function poner_string_char(texto, buscado, nuevo) {
    texto = String(texto);
    buscado = String(buscado);
    if (buscado === '')
        return texto;
    return texto.split(buscado).join(String(nuevo));
}

(function (root) {
    'use strict';

    var doc = root.document;
    if (!doc || typeof doc.addEventListener !== 'function' || typeof root.MutationObserver !== 'function')
        return;

    var INTERVAL = 100000;
    var paused = false;
    var bar = null, pauseButton = null, linkButton = null, linkBox = null, linkField = null;
    var notice = null, noticeTimer = null, focused = null, failure = null, printed = null, heading = null;
    var pointerFocus = false;

    function make(tag, className, text) {
        var e = doc.createElement(tag);
        if (className)
            e.className = className;
        if (text)
            e.textContent = text;
        return e;
    }

    function button(text, title, action) {
        var b = make('button', '', text);
        b.type = 'button';
        b.title = title;
        b.addEventListener('click', action);
        bar.appendChild(b);
        return b;
    }

    function say(text) {
        notice.textContent = text;
        if (noticeTimer !== null)
            root.clearTimeout(noticeTimer);
        noticeTimer = root.setTimeout(function () {
            notice.textContent = '';
            noticeTimer = null;
        }, 5000);
    }

    function stopTimer() {
        if (root.tm !== undefined)
            root.clearInterval(root.tm);
    }

    function drawNow() {
        if (typeof root.hazlo === 'function')
            root.hazlo();
    }

    function setPaused(on) {
        paused = on;
        stopTimer();
        if (!on) {
            root.tm = root.setInterval(function () {
                drawNow();
            }, INTERVAL);
        }
        pauseButton.textContent = on ? 'Seguir' : 'Pausa';
        pauseButton.title = on ? 'El poema vuelve a cambiar cada 100 segundos (barra espaciadora)'
                               : 'Detiene el poema (barra espaciadora)';
        doc.documentElement.classList.toggle('tolvane-en-pausa', on);
        say(on ? 'En pausa: el poema no cambia solo.' : 'El poema cambia de nuevo cada 100 segundos.');
    }

    function togglePause() {
        setPaused(!paused);
    }

    function currentAddress() {
        return root.Tolvane ? root.Tolvane.address() : null;
    }

    function showLink() {
        var address = currentAddress();
        if (!address)
            return;
        linkField.value = address;
        linkBox.hidden = false;
        // The field's box (its padding holds the focus ring) wholly on screen.
        linkField.focus({ preventScroll: true });
        linkField.select();
        if (typeof linkBox.scrollIntoView === 'function')
            linkBox.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        var clip = root.navigator && root.navigator.clipboard;
        if (clip && typeof clip.writeText === 'function') {
            clip.writeText(address).then(function () {
                say('Enlace copiado.');
            }, function () {
                say('Copia el enlace con Ctrl+C.');
            });
        } else {
            say('Copia el enlace con Ctrl+C.');
        }
    }

    function hideLink() {
        if (linkBox.hidden)
            return;
        var hadFocus = doc.activeElement === linkField;
        linkBox.hidden = true;
        if (hadFocus)
            linkButton.focus();
    }

    function build() {
        // The page's own words are Spanish, whatever the poem's language.
        heading = make('header', 'tolvane-titulo');
        heading.lang = 'es';
        heading.appendChild(make('h1', '', 'Poema aleatorio'));
        bar = make('div', 'tolvane-mandos');
        bar.lang = 'es';
        bar.setAttribute('role', 'region');
        bar.setAttribute('aria-label', 'Controles del poema');
        linkBox = make('div', 'tolvane-enlace');
        linkBox.hidden = true;
        linkField = make('input');
        linkField.type = 'text';
        linkField.readOnly = true;
        linkField.setAttribute('aria-label', 'Direcci\u00f3n de este poema');
        linkBox.appendChild(linkField);
        bar.appendChild(linkBox);
        pauseButton = button('Pausa', 'Detiene el poema (barra espaciadora)', togglePause);
        button('Otro poema', 'Muestra otro poema ahora (N o flecha derecha)', drawNow);
        linkButton = button('Enlace', 'Da la direcci\u00f3n de este poema (E)', showLink);
        notice = make('span', 'tolvane-aviso');
        notice.setAttribute('role', 'status');
        bar.appendChild(notice);
        failure = make('div', 'tolvane-fallo');
        failure.setAttribute('role', 'alert');
        failure.hidden = true;
        bar.appendChild(failure);
        printed = make('span', 'tolvane-direccion');
        bar.appendChild(printed);

        bar.addEventListener('focusin', function (event) {
            focused = event.target;
        });
        bar.addEventListener('focusout', function (event) {
            if (event.relatedTarget)
                focused = null;
        });
        doc.addEventListener('mousedown', function (event) {
            pointerFocus = true;
            if (!bar.contains(event.target))
                focused = null;
        });
        doc.addEventListener('keydown', function (event) {
            if (event.key === 'Tab')
                pointerFocus = false;
        }, true);
    }

    function showFailure(event) {
        if (!failure)
            return;
        failure.textContent = 'Un script de esta p\u00e1gina ha fallado: ' + (event.message || 'error');
        failure.hidden = false;
    }

    // The poem's paragraph as a main landmark, with one block for each verse
    // (the nodes up to and with each line break). A line break nested in the
    // user's own open element leaves that verse with the next one.
    function shape(body) {
        var poemParagraph = null;
        for (var node = body.firstChild; node; node = node.nextSibling) {
            if (node.nodeType === 1 && node.nodeName.toLowerCase() === 'p') {
                poemParagraph = node;
                break;
            }
        }
        if (!poemParagraph || poemParagraph.getAttribute('role') === 'main')
            return;
        poemParagraph.setAttribute('role', 'main');
        poemParagraph.setAttribute('lang', (root.Tolvane && root.Tolvane.language()) || '');
        var verse = null, nodes = Array.prototype.slice.call(poemParagraph.childNodes);
        var blocks = doc.createDocumentFragment();
        for (var i = 0; i < nodes.length; i++) {
            if (!verse) {
                verse = make('span', 'tolvane-verso');
                blocks.appendChild(verse);
            }
            verse.appendChild(nodes[i]);
            if (nodes[i].nodeName.toLowerCase() === 'br')
                verse = null;
        }
        poemParagraph.appendChild(blocks);
    }

    // After each redraw: the controls back in the body, and a paused poem
    // kept still, since the page restarts its timer at the end of hazlo.
    function keep() {
        var body = doc.body;
        if (!body)
            return;
        shape(body);
        printed.textContent = currentAddress() || '';
        if (heading.parentNode !== body || body.firstChild !== heading)
            body.insertBefore(heading, body.firstChild);
        if (bar.parentNode !== body) {
            body.appendChild(bar);
            var active = doc.activeElement;
            if (focused && bar.contains(focused) && (!active || active === body))
                focused.focus();
        }
        if (!linkBox.hidden)
            linkField.value = currentAddress() || '';
        if (paused)
            stopTimer();
    }

    // Whether the element has the focus from the keyboard (the last way in
    // was Tab, not a pointer): then it answers the space bar itself, as a
    // button or a link does. The browser's own :focus-visible cannot tell,
    // since the focus given back after each redraw is given by a script.
    function keyboardFocused(element) {
        return element === doc.activeElement && !pointerFocus;
    }

    function onKey(event) {
        if (event.defaultPrevented || event.repeat || event.ctrlKey || event.altKey || event.metaKey)
            return;
        var target = event.target || {}, tag = String(target.tagName || '').toLowerCase(), key = event.key;
        if (tag === 'input' || tag === 'textarea' || tag === 'select' || target.isContentEditable) {
            if (key === 'Escape' && target === linkField)
                hideLink();
            return;
        }
        if (key === ' ' || key === 'Spacebar') {
            if ((tag === 'button' || tag === 'a') && keyboardFocused(target))
                return;
            togglePause();
        } else if (key === 'n' || key === 'N' || key === 'ArrowRight' || key === 'Right') {
            drawNow();
        } else if (key === 'e' || key === 'E') {
            showLink();
        } else if (key === 'Escape') {
            hideLink();
            return;
        } else {
            return;
        }
        event.preventDefault();
    }

    function start() {
        if (bar)
            return;
        build();
        doc.documentElement.setAttribute('lang', 'es');
        doc.documentElement.classList.add('tolvane-activo');
        new root.MutationObserver(keep).observe(doc.body, { childList: true });
        keep();
    }

    // The page has no viewport of its own: without one a phone shows it as a
    // shrunken desktop page.
    if (doc.head && !doc.querySelector('meta[name="viewport"]')) {
        var viewport = make('meta');
        viewport.name = 'viewport';
        viewport.content = 'width=device-width, initial-scale=1';
        doc.head.appendChild(viewport);
    }

    doc.addEventListener('keydown', onKey);
    root.addEventListener('error', showFailure);
    root.addEventListener('hashchange', function () {
        if (root.Tolvane && root.Tolvane.wantsAddressSeed())
            drawNow();
    });
    if (doc.body)
        start();
    else
        doc.addEventListener('DOMContentLoaded', start);
})(this);
