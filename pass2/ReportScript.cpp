// The report page's script: the search box, and the decisions a user makes
// in the page (names, comments, what a range of bytes is), kept in the
// browser's local storage under the image's checksum and shown as the
// control-file lines that make them. It reads and writes nothing else.
#include "pass2/ReportParts.h"

namespace korvaten::report {

// The literal is raw, so each \n and \$ below reaches the browser with its backslash for
// JavaScript to interpret. The characters )" end the literal, so the script must not contain them
// side by side. The script stops at once where the page has no element src, but it uses the other
// elements it names, such as find, range and ctl, without a check. Decisions live in D, under
// decimal addresses for marks and four-digit upper-case hex keys for labels and comments; the same
// hex follows L and a in the element ids, so hex() has to keep its padding.
const std::string_view PageScript = R"(<script>
(function(){'use strict';
var B=document.body,src=document.getElementById('src');if(!src)return;
function $(id){return document.getElementById(id);}
function hex(n,w){var s=n.toString(16).toUpperCase();while(s.length<(w||4))s='0'+s;return s;}
// Each address's lines, in the listing's order, and the loaded segments.
var lines=[].slice.call(src.children).filter(function(e){return e.id&&e.id[0]==='a';});
var starts=lines.map(function(e){return parseInt(e.id.slice(1),16);});
var sorted=starts.map(function(a,i){return [a,i];}).sort(function(x,y){return x[0]-y[0];});
var segs=(B.dataset.segs||'').split(',').filter(Boolean).map(function(s){
var p=s.split('-');return [parseInt(p[0],16),parseInt(p[1],16)];});
function loaded(a){return segs.some(function(s){return s[0]<=s[1]?a>=s[0]&&a<=s[1]:a>=s[0]||a<=s[1];});}
// The index of the lines that hold the address, or -1.
function lineOf(a){if(!loaded(a))return -1;var lo=0,hi=sorted.length-1,at=-1;
while(lo<=hi){var m=(lo+hi)>>1;if(sorted[m][0]<=a){at=m;lo=m+1;}else hi=m-1;}
return at<0?-1:sorted[at][1];}
// The last address of the lines at index i.
function lastOf(i){var a=starts[i],n=i+1<starts.length?starts[i+1]:-1;
if(n>a&&loaded(n-1))return n-1;for(var k=0;k<segs.length;k++){var s=segs[k];
if(s[0]<=a&&a<=s[1])return n>a&&n-1<s[1]?n-1:s[1];}return a;}
function go(id){if(location.hash==='#'+id)location.hash='';location.hash=id;}
function definitions(){var m={};[].forEach.call(document.querySelectorAll('#src a.d'),function(d){
m[d.textContent.toLowerCase()]=d.id;});return m;}
var f=$('find');
f.addEventListener('submit',function(e){e.preventDefault();var w=$('findtext').value.trim(),msg=$('findmsg');
msg.textContent='';if(!w)return;var defs=definitions(),l=w.toLowerCase();
if(defs[l]){go(defs[l]);return;}
var m=/^(?:\$|0x)?([0-9a-f]{1,4})$/i.exec(w);
if(m){var i=lineOf(parseInt(m[1],16));if(i>=0){go(lines[i].id);return;}}
for(var k in defs){if(k.indexOf(l)>=0){go(defs[k]);return;}}
msg.textContent='not found';});

// The decisions: names, comments and marks, under the image's checksum.
var key='korvaten:'+B.dataset.sum,D={labels:{},comments:{},marks:[]};
try{var kept=JSON.parse(localStorage.getItem(key));if(kept&&kept.labels)D=kept;}catch(e){}
function save(){try{localStorage.setItem(key,JSON.stringify(D));}catch(e){}}
var sel=null,anchor=-1,names={};
function say(t){$('workmsg').textContent=t;}
function select(i,j){[].forEach.call(src.querySelectorAll('span.sel'),function(e){e.classList.remove('sel');});
var a=Math.min(i,j),b=Math.max(i,j);for(var k=a;k<=b;k++)lines[k].classList.add('sel');
sel={from:starts[a],to:lastOf(b),first:a};
$('range').value=hex(sel.from)+(sel.to!==sel.from?'-'+hex(sel.to):'');
var d=$('L'+hex(sel.from));$('newname').value=D.labels[hex(sel.from)]||(d?d.textContent:'');
$('newcomment').value=D.comments[hex(sel.from)]||'';}
src.addEventListener('click',function(e){if(e.target.closest('a[href]'))return;
var s=e.target.closest('#src > span[id]');if(!s)return;var i=lines.indexOf(s);
if(e.shiftKey&&anchor>=0)select(anchor,i);else{anchor=i;select(i,i);}});
// What the name of an address shows as: its definition, the links to it,
// its node in the graph.
function showName(h,name,old){var d=$('L'+h);
if(!d){var s=$('a'+h);if(!s)return;d=document.createElement('a');d.className='d nl';d.id='L'+h;
s.insertBefore(document.createTextNode(':\n'),s.firstChild);s.insertBefore(d,s.firstChild);}
old=old||d.textContent||h;d.textContent=name;
[].forEach.call(document.querySelectorAll('a[href="#L'+h+'"],a[data-a="'+h+'"]'),function(a){
var t=a.querySelector('text');if(t){t.textContent=name.length>16?name.slice(0,15)+'~':name;return;}
if(a.textContent===old)a.textContent=name;
else if(a.textContent.slice(-old.length-1)===' '+old)a.textContent=a.textContent.slice(0,-old.length)+name;});}
function showComment(h,text){var s=$('a'+h);if(!s)return;var c=s.querySelector('i.uc');
if(!text){if(c)c.remove();return;}
if(!c){c=document.createElement('i');c.className='uc';s.insertBefore(c,s.firstChild);}c.textContent='; '+text+'\n';}
var markClass={code:'mc',data:'md',text:'mt',table:'mj'};
function showMarks(){[].forEach.call(src.querySelectorAll('.mc,.md,.mt,.mj'),function(e){
e.classList.remove('mc','md','mt','mj');});D.marks.forEach(function(m){
for(var i=0;i<lines.length;i++)if(starts[i]>=m.from&&starts[i]<=m.to)lines[i].classList.add(markClass[m.kind]);});}
// The control-file lines of the decisions.
function render(){var out=[],text=false;
Object.keys(D.labels).sort().forEach(function(h){out.push('LABEL '+h+' '+D.labels[h]);});
Object.keys(D.comments).sort().forEach(function(h){out.push('COMMENT '+h+' '+D.comments[h]);});
D.marks.forEach(function(m){var n=m.to-m.from+1;
if(m.kind==='code')out.push('CODE '+hex(m.from));
else if(m.kind==='table')out.push('JUMPTABLE '+hex(m.from)+' '+hex(Math.max(1,n>>1)));
else{out.push('DATA '+hex(m.from)+' '+hex(n));text=text||m.kind==='text';}});
if(text&&B.dataset.ascii!=='1')out.unshift('ASCII');
$('ctl').value=out.length?out.join('\n')+'\n':'';}
function taken(name,h){var d=definitions()[name.toLowerCase()];if(d&&d!=='L'+h)return true;
return Object.keys(D.labels).some(function(k){return k!==h&&D.labels[k].toLowerCase()===name.toLowerCase();});}
function rename(){if(!sel){say('select a line first');return;}var h=hex(sel.from),name=$('newname').value.trim();
if(!/^[A-Za-z_.][A-Za-z0-9_.$]*$/.test(name)||name==='.'){say('not a name an assembler reads');return;}
if(name.length>+B.dataset.names){say('names have at most '+B.dataset.names+' characters here');return;}
if(taken(name,h)){say(name+' names another address');return;}
say('');D.labels[h]=name;showName(h,name);save();render();}
function comment(){if(!sel){say('select a line first');return;}var h=hex(sel.from),t=$('newcomment').value.trim();
if(t)D.comments[h]=t;else delete D.comments[h];say('');showComment(h,t);save();render();}
// The range the field holds: the lines selected, or as the user wrote it.
function range(){var m=/^\s*([0-9a-f]{1,4})\s*(?:-\s*([0-9a-f]{1,4}))?\s*$/i.exec($('range').value);if(!m)return null;
var a=parseInt(m[1],16),b=m[2]?parseInt(m[2],16):a;return b<a?null:{from:a,to:b};}
function mark(kind){var r=range();if(!r){say('select a line first, or write a range as E000-E00F');return;}
D.marks=D.marks.filter(function(m){return m.to<r.from||m.from>r.to;});
D.marks.push({kind:kind,from:r.from,to:r.to});say('');showMarks();save();render();}
function forget(){if(!sel)return;var h=hex(sel.from),r=range()||sel;
D.marks=D.marks.filter(function(m){return m.to<r.from||m.from>r.to;});
delete D.comments[h];showComment(h,'');if(D.labels[h]){delete D.labels[h];say('the name stays until the page is read again');}
showMarks();save();render();}
$('rename').onclick=rename;$('comment').onclick=comment;$('forget').onclick=forget;
$('mcode').onclick=function(){mark('code');};$('mdata').onclick=function(){mark('data');};
$('mtext').onclick=function(){mark('text');};$('mtable').onclick=function(){mark('table');};
$('newname').addEventListener('keydown',function(e){if(e.key==='Enter')rename();});
$('newcomment').addEventListener('keydown',function(e){if(e.key==='Enter')comment();});
$('copy').onclick=function(){var t=$('ctl');t.select();
try{navigator.clipboard.writeText(t.value).catch(function(){});}catch(e){}
try{document.execCommand('copy');}catch(e){}say('copied');};
$('clear').onclick=function(){D={labels:{},comments:{},marks:[]};save();location.reload();};
document.addEventListener('keydown',function(e){var t=e.target.tagName;
if(t==='INPUT'||t==='TEXTAREA'||e.ctrlKey||e.metaKey||e.altKey)return;
var act={n:function(){$('newname').focus();$('newname').select();},';':function(){$('newcomment').focus();},
c:function(){mark('code');},d:function(){mark('data');},t:function(){mark('text');},j:function(){mark('table');},
x:forget}[e.key];if(act){e.preventDefault();act();}});
// What the page already shows (the run that included the lines) is done.
Object.keys(D.labels).forEach(function(h){var d=$('L'+h);if(d&&d.textContent===D.labels[h])delete D.labels[h];});
Object.keys(D.comments).forEach(function(h){var s=$('a'+h);
if(s&&s.textContent.indexOf('; '+D.comments[h]+'\n')>=0)delete D.comments[h];});
save();
Object.keys(D.labels).forEach(function(h){showName(h,D.labels[h]);});
Object.keys(D.comments).forEach(function(h){showComment(h,D.comments[h]);});
showMarks();render();
})();
</script>
)";

}  // namespace korvaten::report
